// Saves shown frames as PNG files, at most one per interval: the caller's thread copies the
// frame, a thread of its own at the lowest priority encodes and writes it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/image/png_file.h"
#include "platform/graphics.h"

namespace host::display {

class Capture {
public:
    // Null, with the reason, when the folder cannot be made or written into.
    static std::unique_ptr<Capture> Open(const std::string& folder, double intervalSeconds, std::string* reason);
    ~Capture();  // writes what is still queued
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::string& folder() const { return folder_; }
    // Called for every shown frame with the seconds since the first one; copies the rectangle
    // when its turn has come.
    void Offer(const BitMap& bitmap, int x, int y, int width, int height, double seconds, int frameNumber);

private:
    Capture(std::string folder, double intervalSeconds);
    struct Frame {
        std::string path;
        host::Image image;
    };
    void Run();

    std::string folder_;
    double interval_;
    double next_ = 0.0;
    std::atomic<bool> failed_ = false;  // a write failed: said once, nothing more is saved
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    size_t queuedBytes_ = 0;
    bool stopping_ = false;
    int writerId_ = 0;  // the writer's thread id, once it runs
    std::thread writer_;
};

}  // namespace host::display
