// A fixed ring of interleaved float stereo frames: what a voice holds ahead of playback.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace host::ahi {

class FrameRing {
public:
    explicit FrameRing(size_t frames) : data_(2 * frames), capacity_(frames) {}

    size_t Size() const { return size_; }
    size_t Room() const { return capacity_ - size_; }
    void Clear() { head_ = size_ = 0; }

    // Appends count frames; count is at most Room().
    void Write(const float* frames, size_t count) {
        for (size_t done = 0; done < count;) {
            size_t tail = (head_ + size_) % capacity_;
            size_t run = std::min(count - done, capacity_ - tail);
            std::copy_n(frames + 2 * done, 2 * run, data_.begin() + 2 * tail);
            size_ += run;
            done += run;
        }
    }
    // Adds up to count frames into out and removes them; returns how many.
    size_t AddTo(float* out, size_t count) {
        size_t taken = std::min(count, size_);
        for (size_t done = 0; done < taken;) {
            size_t run = std::min(taken - done, capacity_ - head_);
            const float* from = data_.data() + 2 * head_;
            for (size_t i = 0; i < 2 * run; ++i) out[2 * done + i] += from[i];
            head_ = (head_ + run) % capacity_;
            size_ -= run;
            done += run;
        }
        return taken;
    }

private:
    std::vector<float> data_;
    size_t capacity_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace host::ahi
