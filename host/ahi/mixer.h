// The device's mixer. Each chain of linked write requests is one voice with a buffer of its
// own at the device rate. A request is converted to the device rate as it is submitted, on
// the writer's thread, then taken into the buffer in order as room allows, and finishes once
// all of it is in: a writer may be late by a whole buffer without a gap, and the real-time
// side only sums the voices into interleaved 16-bit stereo.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "host/ahi/frame_ring.h"
#include "host/ahi/resampler.h"
#include "platform/ahi.h"

namespace host::ahi {

class Mixer {
public:
    // complete is called, under the mixer's lock, for each request that has finished.
    using Completion = void (*)(AHIRequest* request);
    // bufferFrames: how much sound each voice holds ahead, in frames at the device rate.
    Mixer(uint32_t deviceRate, uint32_t bufferFrames, Completion complete);

    // Queues a write request already checked by the device: behind the voice whose chain holds
    // or last took in the request it links to, or as a new voice.
    void Submit(AHIRequest* request);
    // A request not yet wholly taken in finishes at once with IOERR_ABORTED and its voice falls
    // silent; false when there is no such request.
    bool Abort(AHIRequest* request);
    // No more requests: those still queued finish with IOERR_ABORTED; what was taken in plays out.
    void Close();

    // Real time: fills frames of interleaved stereo, silence where the voices have nothing.
    void Render(int16_t* out, int frames);
    // As fast as the writers: waits until every voice holds the frames, or one waits for room
    // (then renders as much as it holds), and renders them; after Close renders what is left.
    // Returns the frames rendered, 0 once closed and played out.
    int RenderBuffered(int16_t* out, int frames);
    // After Close: returns once a Render call found nothing left to play, or after limit.
    bool WaitUntilPlayedOut(std::chrono::milliseconds limit);

private:
    // A request's sound at the device rate, waiting to be taken in; without a request, what a
    // resampler let out at the end of a stretch of one frequency.
    struct Converted {
        AHIRequest* request = nullptr;
        int8_t error = 0;
        std::vector<float> frames;  // interleaved stereo, gains applied
        size_t taken = 0;           // frames already in the buffer
    };
    struct Voice {
        explicit Voice(uint32_t frames) : buffer(frames) {}
        std::deque<Converted> queued;
        const AHIRequest* last = nullptr;      // taken in last: a request linked to it follows on
        std::unique_ptr<Resampler> resampler;  // while the chain's frequency is not the device's
        FrameRing buffer;
    };

    Converted convert(Voice& voice, AHIRequest* request);
    void flushResampler(Voice& voice);
    void takeIn(Voice& voice);
    bool dry(const Voice& voice) const;
    size_t renderable(size_t frames) const;
    void renderLocked(int16_t* out, int frames);
    void finish(AHIRequest* request, int8_t error, uint32_t frames);
    uint32_t requestFramesOf(const Converted& converted) const;

    const uint32_t deviceRate_;
    const uint32_t bufferFrames_;
    const Completion complete_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::list<Voice> voices_;
    bool closed_ = false;
    bool playedOut_ = false;  // a Render after Close found no voice left
    std::vector<float> mix_;
};

// Whole sample frames a request holds.
uint32_t FramesOf(const AHIRequest* request);

}  // namespace host::ahi
