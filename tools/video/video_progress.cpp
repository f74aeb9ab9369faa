#include "tools/video/video_progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

VideoProgress::VideoProgress(int64_t frames)
    : total_(frames), shown_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()), last_(start_) {}

VideoProgress::~VideoProgress() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void VideoProgress::Done(int64_t frames) {
    if (!shown_ || frames <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The pace is taken from the first frame on, not from the start-up before it.
    if (frames == 1) start_ = last_ = now;
    // A few times a second is enough to read, and keeps the terminal out of the way.
    if (frames == 1 || (now - last_ < std::chrono::milliseconds(200) && frames < total_)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const long left = long(elapsed / double(frames - 1) * double(total_ - frames) + 0.5);
    std::fprintf(stderr, "\r\033[K%lld/%lld frames, %ld:%02ld left", static_cast<long long>(frames),
                 static_cast<long long>(total_), left / 60, left % 60);
    std::fflush(stderr);
    drawn_ = true;
}

namespace {

std::FILE* lastStream = nullptr;
std::string lastLine;

void printLastLine() {
    if (lastStream) std::fprintf(lastStream, "%s\n", lastLine.c_str());
}

}  // namespace

// Handlers registered with atexit run after the destructors of what was made later.
void HoldLastLine() { std::atexit(printLastLine); }

void SetLastLine(std::FILE* stream, const std::string& line) {
    lastStream = stream;
    lastLine = line;
}
