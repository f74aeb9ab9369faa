/*
 * Wraps a soxr stream of interleaved float stereo whose filter state carries over from one Process
 * call to the next, so a sound may be fed in pieces.
 */
#include "host/ahi/resampler.h"

#include <soxr.h>

namespace host::ahi {

std::unique_ptr<Resampler> Resampler::Create(uint32_t from, uint32_t to) {
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t soxr = soxr_create(from, to, 2, &error, &io, &quality, &runtime);
    if (error || !soxr) return nullptr;
    return std::unique_ptr<Resampler>(new Resampler(soxr, from));
}

Resampler::~Resampler() { soxr_delete(static_cast<soxr_t>(soxr_)); }

size_t Resampler::Process(const float* in, size_t inFrames, size_t& used, float* out, size_t outFrames) {
    size_t written = 0;
    used = 0;
    // With a null in, soxr gets no place to store the count, so used stays 0 while the tail
    // drains.
    soxr_process(static_cast<soxr_t>(soxr_), in, in ? inFrames : 0, in ? &used : nullptr, out, outFrames, &written);
    return written;
}

}  // namespace host::ahi
