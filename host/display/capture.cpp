#include "host/display/capture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace host::display {

namespace {
// A slow disk must not hold frames without bound: beyond this, frames are skipped.
constexpr size_t kMaxQueued = 4;
}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, size_t pixelsPerRow) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        const uint32_t* source = pixels + size_t(row) * pixelsPerRow;
        uint8_t* target = rgb.data() + size_t(row) * width * 3;
        for (int column = 0; column < width; ++column) {
            uint32_t p = source[column];
            target[3 * column] = uint8_t(p >> 16);
            target[3 * column + 1] = uint8_t(p >> 8);
            target[3 * column + 2] = uint8_t(p);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

Capture::Capture(std::string folder, double intervalSeconds)
    : folder_(std::move(folder)), interval_(intervalSeconds), writer_([this] { Run(); }) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        std::fprintf(stderr, "quorvex: can't make the capture folder %s: %s\n", folder_.c_str(),
                     error.message().c_str());
        failed_ = true;
    }
}

Capture::~Capture() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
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
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(size_t(width) * height);
    for (int row = 0; row < height; ++row) {
        const uint32_t* source = bitmap.Pixels + size_t(y + row) * (bitmap.BytesPerRow / 4) + x;
        std::copy(source, source + width, frame.pixels.begin() + ptrdiff_t(row) * width);
    }
    {
        std::lock_guard guard(lock_);
        if (queue_.size() >= kMaxQueued) return;
        queue_.push_back(std::move(frame));
    }
    wake_.notify_all();
}

void Capture::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        if (!WritePng(frame.path, frame.pixels.data(), frame.width, frame.height, size_t(frame.width))) {
            std::fprintf(stderr, "quorvex: can't write %s\n", frame.path.c_str());
        }
        guard.lock();
    }
}

}  // namespace host::display
