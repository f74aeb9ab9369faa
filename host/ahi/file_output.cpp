#include "host/ahi/file_output.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace host::ahi {
namespace {

constexpr int kFramesPerBlock = 1024;
constexpr std::chrono::seconds kPlayOutLimit{5};  // should the writer stall

}  // namespace

std::unique_ptr<FileOutput> FileOutput::Open(Mixer& mixer, const std::string& path, Pace pace, uint32_t rate,
                                             std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<FileOutput>(new FileOutput(mixer, file, path, pace, rate));
}

FileOutput::FileOutput(Mixer& mixer, std::FILE* file, std::string path, Pace pace, uint32_t rate)
    : mixer_(mixer), rate_(rate), clocked_(pace == Pace::Clocked), file_(file), path_(std::move(path)), thread_([this] {
          clocked_ ? runClocked() : run();
      }) {}

void FileOutput::write(const int16_t* block, int frames) {
    if (!failed_ && std::fwrite(block, 2 * sizeof(int16_t), frames, file_) != static_cast<size_t>(frames)) {
        std::fprintf(stderr, "ahi.device: cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        failed_ = true;
    }
}

void FileOutput::run() {
    int16_t block[2 * kFramesPerBlock];
    for (int frames; (frames = mixer_.RenderBuffered(block, kFramesPerBlock)) > 0;) write(block, frames);
}

// Each block is due a block's time after the one before, from the start: woken late, the
// thread takes the blocks it owes at once, as a card would have played them meanwhile.
void FileOutput::runClocked() {
    int16_t block[2 * kFramesPerBlock];
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t taken = 0; !stop_; taken += kFramesPerBlock) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(taken * 1000000000 / rate_));
        mixer_.Render(block, kFramesPerBlock);
        write(block, kFramesPerBlock);
    }
}

void FileOutput::PlayOut() {
    // As it comes, the thread ends once all is played; clocked, it plays silence until told.
    if (clocked_) {
        mixer_.WaitUntilPlayedOut(kPlayOutLimit);
        stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
}

FileOutput::~FileOutput() {
    // Close lets run() end, and the join must precede fclose because run() still writes to file_.
    mixer_.Close();
    PlayOut();
    std::fclose(file_);
}

}  // namespace host::ahi
