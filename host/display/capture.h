// Saves shown frames as PNG files, at most one per interval, on a thread of its own.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/raster/image_file.h"
#include "platform/graphics.h"

namespace host::display {

class Capture {
public:
    Capture(std::string folder, double intervalSeconds);
    ~Capture();  // writes what is still queued
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::string& folder() const { return folder_; }
    // Called for every shown frame with the seconds since the first one; copies the rectangle
    // when its turn has come.
    void Offer(const BitMap& bitmap, int x, int y, int width, int height, double seconds, int frameNumber);

private:
    struct Frame {
        std::string path;
        host::raster::Image image;
    };
    void Run();

    std::string folder_;
    double interval_;
    double next_ = 0.0;
    bool failed_ = false;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace host::display
