#include "host/display/capture.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "host/image/bitmap_image.h"

namespace host::display {

namespace {
// The writer runs only when the processors have time to spare, so frames may wait; a slow disk
// or a busy machine must not hold them without bound: beyond this, frames are skipped.
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;
}  // namespace

std::unique_ptr<Capture> Capture::Open(const std::string& folder, double intervalSeconds, std::string* reason) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && access(folder.c_str(), W_OK | X_OK) != 0) error.assign(errno, std::generic_category());
    if (error) {
        if (reason != nullptr) *reason = "can't write into " + folder + ": " + error.message();
        return nullptr;
    }
    return std::unique_ptr<Capture>(new Capture(folder, intervalSeconds));
}

Capture::Capture(std::string folder, double intervalSeconds)
    : folder_(std::move(folder)), interval_(intervalSeconds), writer_([this] { Run(); }) {}

Capture::~Capture() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Nothing is drawn any more: what is left is written at the caller's priority, where
        // the system lets a thread have its priority back.
        if (writerId_ != 0) setpriority(PRIO_PROCESS, writerId_, getpriority(PRIO_PROCESS, 0));
    }
    wake_.notify_all();
    writer_.join();
}

void Capture::Offer(const BitMap& bitmap, int x, int y, int width, int height, double seconds, int frameNumber) {
    if (failed_ || seconds < next_) return;
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min<int64_t>(width, int64_t(bitmap.Width) - x);
    height = std::min<int64_t>(height, int64_t(bitmap.Height) - y);
    if (width <= 0 || height <= 0) return;
    // The first shown frame is often not drawn yet; capturing starts one interval in.
    if (next_ == 0.0 && interval_ > 0.0 && seconds < interval_) {
        next_ = interval_;
        return;
    }
    next_ = seconds + interval_;
    Frame frame;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frameNumber);
    frame.path = (std::filesystem::path(folder_) / name).string();
    frame.image = host::ImageOfBitmap(bitmap, x, y, width, height);
    {
        std::lock_guard guard(lock_);
        size_t bytes = frame.image.pixels.size() * 4;
        if (queuedBytes_ + bytes > kMaxQueuedBytes && !queue_.empty()) return;
        queuedBytes_ += bytes;
        queue_.push_back(std::move(frame));
    }
    wake_.notify_all();
}

void Capture::Run() {
    std::unique_lock guard(lock_);
    // Encoding takes no time from the threads that draw and present.
    writerId_ = pid_t(syscall(SYS_gettid));
    if (!stopping_) setpriority(PRIO_PROCESS, writerId_, 19);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= frame.image.pixels.size() * 4;
        guard.unlock();
        std::string reason;
        if (!failed_ && !host::WritePng(frame.path, frame.image, &reason)) {
            std::fprintf(stderr, "quorvex: %s; no more frames saved\n", reason.c_str());
            failed_ = true;
        }
        guard.lock();
    }
}

}  // namespace host::display
