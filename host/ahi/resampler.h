// One stream of interleaved float stereo converted from one rate to another (libsoxr at its
// high quality: images and aliases far below the 16-bit floor).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace host::ahi {

class Resampler {
public:
    // Null when the conversion cannot be set up.
    static std::unique_ptr<Resampler> Create(uint32_t from, uint32_t to);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    uint32_t From() const { return from_; }
    // Takes in up to inFrames frames (sets used) and writes up to outFrames; returns the frames
    // written. A null in marks the end of the input: what the filter still holds comes out.
    size_t Process(const float* in, size_t inFrames, size_t& used, float* out, size_t outFrames);

private:
    Resampler(void* soxr, uint32_t from) : soxr_(soxr), from_(from) {}
    void* soxr_;
    uint32_t from_;
};

}  // namespace host::ahi
