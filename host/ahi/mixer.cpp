#include "host/ahi/mixer.h"

#include <algorithm>
#include <cmath>

namespace host::ahi {
namespace {

constexpr int kFractionBits = 32;

uint32_t channelsOf(const AHIRequest* request) { return request->ahir_Type == AHIST_S16S ? 2 : 1; }

float sampleOf(const AHIRequest* request, uint32_t frame, uint32_t channel) {
    const auto* data = static_cast<const int16_t*>(request->ahir_Std.io_Data);
    uint32_t channels = channelsOf(request);
    return data[frame * channels + std::min(channel, channels - 1)];
}

// Full gain on both sides at centre, fading one side out towards the other end; the
// fixed headroom of one half makes 0x20000 unity.
void gainsOf(const AHIRequest* request, float& left, float& right) {
    float gain = static_cast<float>(request->ahir_Volume) / 65536.0f * 0.5f;
    float position = std::clamp(static_cast<float>(request->ahir_Position) / 65536.0f, 0.0f, 1.0f);
    left = gain * std::min(1.0f, 2.0f * (1.0f - position));
    right = gain * std::min(1.0f, 2.0f * position);
}

int16_t toSample(float value) {
    return static_cast<int16_t>(std::clamp(std::lrint(value), -32768L, 32767L));
}

}  // namespace

uint32_t FramesOf(const AHIRequest* request) {
    return request->ahir_Std.io_Length / (sizeof(int16_t) * channelsOf(request));
}

Mixer::Mixer(uint32_t deviceRate, Completion complete) : deviceRate_(deviceRate), complete_(complete) {}

uint64_t Mixer::stepOf(const AHIRequest* request) const {
    return (static_cast<uint64_t>(request->ahir_Frequency) << kFractionBits) / deviceRate_;
}

void Mixer::finish(AHIRequest* request, int8_t error, uint32_t playedFrames) {
    request->ahir_Std.io_Actual = playedFrames * sizeof(int16_t) * channelsOf(request);
    request->ahir_Std.io_Req.io_Error = error;
    complete_(request);
}

void Mixer::Submit(AHIRequest* request) {
    std::lock_guard guard(lock_);
    if (request->ahir_Link) {
        for (Voice& voice : voices_) {
            if (std::find(voice.chain.begin(), voice.chain.end(), request->ahir_Link) != voice.chain.end()) {
                voice.chain.push_back(request);
                return;
            }
        }
    }
    voices_.push_back(Voice{{request}, 0});
    finishPlayed(voices_.back());
    if (voices_.back().chain.empty()) voices_.pop_back();
}

bool Mixer::Abort(AHIRequest* request) {
    std::lock_guard guard(lock_);
    for (auto voice = voices_.begin(); voice != voices_.end(); ++voice) {
        auto found = std::find(voice->chain.begin(), voice->chain.end(), request);
        if (found == voice->chain.end()) continue;
        uint32_t played = 0;
        if (found == voice->chain.begin()) {
            played = std::min(FramesOf(request), static_cast<uint32_t>(voice->position >> kFractionBits));
            voice->position = 0;
        }
        voice->chain.erase(found);
        finish(request, IOERR_ABORTED, played);
        finishPlayed(*voice);
        if (voice->chain.empty()) voices_.erase(voice);
        return true;
    }
    return false;
}

void Mixer::AbortAll() {
    std::lock_guard guard(lock_);
    for (Voice& voice : voices_) {
        for (AHIRequest* request : voice.chain) finish(request, IOERR_ABORTED, 0);
    }
    voices_.clear();
}

// Finishes the requests at the head of a voice whose samples have all been used; the
// position carries over into the next so that linked requests join without a gap.
void Mixer::finishPlayed(Voice& voice) {
    while (!voice.chain.empty()) {
        AHIRequest* head = voice.chain.front();
        uint64_t end = static_cast<uint64_t>(FramesOf(head)) << kFractionBits;
        if (voice.position < end) return;
        voice.position -= end;
        voice.chain.pop_front();
        finish(head, 0, FramesOf(head));
    }
    voice.position = 0;
}

void Mixer::Render(int16_t* out, int frames) {
    std::lock_guard guard(lock_);
    for (int f = 0; f < frames; ++f) {
        float left = 0.0f, right = 0.0f;
        for (Voice& voice : voices_) {
            if (voice.chain.empty()) continue;
            AHIRequest* head = voice.chain.front();
            uint32_t frame = static_cast<uint32_t>(voice.position >> kFractionBits);
            float fraction = static_cast<float>(voice.position & 0xffffffffu) / 4294967296.0f;
            // Interpolate towards the next frame, which may be the first of the next request.
            const AHIRequest* nextRequest = head;
            uint32_t nextFrame = frame + 1;
            if (nextFrame >= FramesOf(head)) {
                bool followed = voice.chain.size() > 1 && FramesOf(voice.chain[1]) > 0;
                nextRequest = followed ? voice.chain[1] : head;
                nextFrame = followed ? 0 : frame;
            }
            float leftGain, rightGain;
            gainsOf(head, leftGain, rightGain);
            for (uint32_t channel = 0; channel < 2; ++channel) {
                float a = sampleOf(head, frame, channel);
                float b = sampleOf(nextRequest, nextFrame, channel);
                float value = a + (b - a) * fraction;
                (channel == 0 ? left : right) += value * (channel == 0 ? leftGain : rightGain);
            }
            voice.position += stepOf(head);
            finishPlayed(voice);
        }
        voices_.remove_if([](const Voice& voice) { return voice.chain.empty(); });
        out[2 * f] = toSample(left);
        out[2 * f + 1] = toSample(right);
    }
}

}  // namespace host::ahi
