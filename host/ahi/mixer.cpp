#include "host/ahi/mixer.h"

#include <algorithm>
#include <cmath>

namespace host::ahi {
namespace {

constexpr size_t kInChunk = 512;    // frames converted at a time
constexpr size_t kOutChunk = 4096;  // frames the resampler may write at a time

uint32_t ChannelsOf(const AHIRequest* request) { return request->ahir_Type == AHIST_S16S ? 2 : 1; }

// Full gain on both sides at centre, fading one side out towards the other end; the
// fixed headroom of one half makes 0x20000 unity.
void GainsOf(const AHIRequest* request, float& left, float& right) {
    float gain = static_cast<float>(request->ahir_Volume) / 65536.0f * 0.5f;
    float position = std::clamp(static_cast<float>(request->ahir_Position) / 65536.0f, 0.0f, 1.0f);
    left = gain * std::min(1.0f, 2.0f * (1.0f - position));
    right = gain * std::min(1.0f, 2.0f * position);
}

// count frames of the request from first on, as float stereo with its gains applied.
void ToFloat(const AHIRequest* request, uint32_t first, size_t count, float* out) {
    const auto* data = static_cast<const int16_t*>(request->ahir_Std.io_Data);
    const uint32_t channels = ChannelsOf(request);
    float left, right;
    GainsOf(request, left, right);
    for (size_t i = 0; i < count; ++i) {
        const int16_t* frame = data + (first + i) * channels;
        out[2 * i] = frame[0] * left;
        out[2 * i + 1] = frame[channels - 1] * right;
    }
}

int16_t ToSample(float value) {
    return static_cast<int16_t>(std::clamp(std::lrint(value), -32768L, 32767L));
}

}  // namespace

uint32_t FramesOf(const AHIRequest* request) {
    return request->ahir_Std.io_Length / (sizeof(int16_t) * ChannelsOf(request));
}

Mixer::Mixer(uint32_t deviceRate, uint32_t bufferFrames, Completion complete)
    : deviceRate_(deviceRate), bufferFrames_(bufferFrames), complete_(complete) {}

void Mixer::finish(AHIRequest* request, int8_t error, uint32_t frames) {
    request->ahir_Std.io_Actual = frames * sizeof(int16_t) * ChannelsOf(request);
    request->ahir_Std.io_Req.io_Error = error;
    complete_(request);
}

bool Mixer::dry(const Voice& voice) const {
    return voice.buffer.Size() == 0 && voice.queued.empty() && !voice.resampler;
}

// The request's frames the device has taken in, in the request's own frames.
uint32_t Mixer::requestFramesOf(const Converted& converted) const {
    if (converted.frames.empty()) return 0;
    const uint64_t all = FramesOf(converted.request);
    return static_cast<uint32_t>(all * converted.taken / (converted.frames.size() / 2));
}

// What the resampler still holds comes out, to be played after what it let out before.
void Mixer::flushResampler(Voice& voice) {
    Converted tail;
    std::vector<float> out(2 * kOutChunk);  // on the heap: SDL's audio thread has a small stack
    size_t used = 0;
    for (size_t written; (written = voice.resampler->Process(nullptr, 0, used, out.data(), kOutChunk)) > 0;) {
        tail.frames.insert(tail.frames.end(), out.begin(), out.begin() + 2 * written);
    }
    voice.resampler.reset();
    if (!tail.frames.empty()) voice.queued.push_back(std::move(tail));
}

Mixer::Converted Mixer::convert(Voice& voice, AHIRequest* request) {
    Converted converted;
    converted.request = request;
    const uint32_t rate = request->ahir_Frequency;
    if (voice.resampler && voice.resampler->From() != rate) flushResampler(voice);
    if (!voice.resampler && rate != deviceRate_) {
        voice.resampler = Resampler::Create(rate, deviceRate_);
        if (!voice.resampler) {
            converted.error = IOERR_BADLENGTH;  // no converter for this frequency
            return converted;
        }
    }
    const uint32_t total = FramesOf(request);
    float in[2 * kInChunk];
    std::vector<float> out(2 * kOutChunk);
    converted.frames.reserve(2 * (static_cast<uint64_t>(total) * deviceRate_ / rate + 16));
    for (uint32_t first = 0; first < total;) {
        const size_t count = std::min<size_t>(total - first, kInChunk);
        ToFloat(request, first, count, in);
        first += static_cast<uint32_t>(count);
        if (!voice.resampler) {
            converted.frames.insert(converted.frames.end(), in, in + 2 * count);
            continue;
        }
        for (size_t done = 0; done < count;) {
            size_t used = 0;
            size_t written = voice.resampler->Process(in + 2 * done, count - done, used, out.data(), kOutChunk);
            converted.frames.insert(converted.frames.end(), out.begin(), out.begin() + 2 * written);
            if (used == 0 && written == 0) break;  // the resampler refuses it: left out
            done += used;
        }
    }
    return converted;
}

// Takes the voice's converted requests into its buffer as room allows, in order, finishing
// each once all of it is in.
void Mixer::takeIn(Voice& voice) {
    while (!voice.queued.empty()) {
        Converted& front = voice.queued.front();
        const size_t frames = front.frames.size() / 2;
        const size_t count = std::min(frames - front.taken, voice.buffer.Room());
        voice.buffer.Write(front.frames.data() + 2 * front.taken, count);
        front.taken += count;
        if (front.taken < frames) return;
        AHIRequest* request = front.request;
        const int8_t error = front.error;
        voice.queued.pop_front();
        if (!request) continue;
        if (error == 0) voice.last = request;
        finish(request, error, error == 0 ? FramesOf(request) : 0);
    }
}

void Mixer::Submit(AHIRequest* request) {
    std::lock_guard guard(lock_);
    Voice* target = nullptr;
    if (request->ahir_Link) {
        for (Voice& voice : voices_) {
            bool queued = std::any_of(voice.queued.begin(), voice.queued.end(),
                                      [&](const Converted& c) { return c.request == request->ahir_Link; });
            if (queued || voice.last == request->ahir_Link) {
                target = &voice;
                break;
            }
        }
    }
    if (!target) target = &voices_.emplace_back(bufferFrames_);
    target->queued.push_back(convert(*target, request));
    takeIn(*target);
    changed_.notify_all();
}

bool Mixer::Abort(AHIRequest* request) {
    std::lock_guard guard(lock_);
    for (Voice& voice : voices_) {
        auto found = std::find_if(voice.queued.begin(), voice.queued.end(),
                                  [&](const Converted& c) { return c.request == request; });
        if (found == voice.queued.end()) continue;
        const uint32_t taken = requestFramesOf(*found);
        voice.queued.erase(found);
        voice.buffer.Clear();
        voice.resampler.reset();
        finish(request, IOERR_ABORTED, taken);
        takeIn(voice);  // requests linked behind it start afresh
        changed_.notify_all();
        return true;
    }
    return false;
}

void Mixer::Close() {
    std::lock_guard guard(lock_);
    closed_ = true;
    for (Voice& voice : voices_) {
        for (const Converted& converted : voice.queued) {
            if (converted.request) finish(converted.request, IOERR_ABORTED, requestFramesOf(converted));
        }
        voice.queued.clear();
        if (voice.resampler) flushResampler(voice);
        takeIn(voice);
    }
    if (voices_.empty()) playedOut_ = true;
    changed_.notify_all();
}

void Mixer::renderLocked(int16_t* out, int frames) {
    mix_.assign(2 * static_cast<size_t>(frames), 0.0f);
    for (Voice& voice : voices_) {
        size_t done = 0;
        while (done < static_cast<size_t>(frames)) {
            done += voice.buffer.AddTo(mix_.data() + 2 * done, frames - done);
            if (done == static_cast<size_t>(frames)) break;
            takeIn(voice);
            if (voice.buffer.Size() == 0 && voice.queued.empty() && voice.resampler) {
                // Run dry with nothing queued: what the resampler still holds comes out now.
                flushResampler(voice);
                takeIn(voice);
            }
            if (voice.buffer.Size() == 0) break;
        }
        takeIn(voice);
    }
    voices_.remove_if([this](const Voice& voice) { return dry(voice); });
    for (size_t i = 0; i < mix_.size(); ++i) out[i] = ToSample(mix_[i]);
}

void Mixer::Render(int16_t* out, int frames) {
    std::lock_guard guard(lock_);
    if (closed_ && voices_.empty()) {
        playedOut_ = true;
        changed_.notify_all();
    }
    renderLocked(out, frames);
}

// How many frames can be rendered without a writer's silence: as many as asked when every
// voice holds them; otherwise what the voices with a request waiting for room have (their
// writers cannot go on until something is played), or none.
size_t Mixer::renderable(size_t frames) const {
    if (voices_.empty()) return 0;
    bool all = true;
    size_t waiting = frames;
    bool anyWaiting = false;
    for (const Voice& voice : voices_) {
        all = all && voice.buffer.Size() >= frames;
        if (voice.queued.empty()) continue;
        size_t held = voice.buffer.Size();
        for (const Converted& converted : voice.queued) held += converted.frames.size() / 2 - converted.taken;
        waiting = std::min(waiting, held);
        anyWaiting = true;
    }
    return all ? frames : anyWaiting ? waiting : 0;
}

int Mixer::RenderBuffered(int16_t* out, int frames) {
    std::unique_lock guard(lock_);
    size_t count = 0;
    changed_.wait(guard, [&] { return closed_ || (count = renderable(frames)) > 0; });
    if (closed_) {
        count = 0;
        for (Voice& voice : voices_) count = std::max(count, voice.buffer.Size());
        if (count == 0) {
            voices_.clear();
            playedOut_ = true;
            changed_.notify_all();
            return 0;
        }
        count = std::min<size_t>(frames, count);
    }
    renderLocked(out, static_cast<int>(count));
    return static_cast<int>(count);
}

bool Mixer::WaitUntilPlayedOut(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return playedOut_; });
}

}  // namespace host::ahi
