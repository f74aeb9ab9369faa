// The device's mixer: each chain of linked write requests is one voice; voices are summed
// frame by frame into the device's interleaved 16-bit stereo.
#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>

#include "platform/ahi.h"

namespace host::ahi {

class Mixer {
public:
    // complete is called, under the mixer's lock, for each request that has finished.
    using Completion = void (*)(AHIRequest* request);
    Mixer(uint32_t deviceRate, Completion complete);

    // Queues a write request already checked by the device: behind the chain holding the
    // request it links to, or as a new voice when that one is not queued or playing.
    void Submit(AHIRequest* request);
    // Finishes a queued or playing request at once with IOERR_ABORTED; false when it is neither.
    bool Abort(AHIRequest* request);
    void AbortAll();
    // Fills frames of interleaved stereo, finishing each request whose last sample it used.
    void Render(int16_t* out, int frames);

private:
    struct Voice {
        std::deque<AHIRequest*> chain;  // the head plays; the others follow it without a gap
        uint64_t position = 0;          // into the head, in frames, 32.32 fixed point
    };

    void finishPlayed(Voice& voice);
    void finish(AHIRequest* request, int8_t error, uint32_t playedFrames);
    uint64_t stepOf(const AHIRequest* request) const;

    const uint32_t deviceRate_;
    const Completion complete_;
    std::mutex lock_;
    std::list<Voice> voices_;
};

// Whole sample frames a request holds.
uint32_t FramesOf(const AHIRequest* request);

}  // namespace host::ahi
