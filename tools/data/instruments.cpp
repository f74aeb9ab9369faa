/*
 * Each voice adds one note or hit into the buffer, so voices overlap by summing and can be called
 * in any order up to rounding. A voice turns its start and length into a clipped sample range,
 * then loops over it with t as seconds since the note began. Waveform and decay are computed from
 * t, and most voices send the result through the shared pan step, while the pad writes its two
 * sides directly. Nothing limits the sum, so the caller has to control the final level.
 */
#include "tools/data/instruments.h"

#include <algorithm>
#include <cmath>

namespace {

// Two pi, which turns cycles into radians throughout.
constexpr double kTwoPi = 6.28318530717958647692;

// Sample range [first, last) of a note, clipped to the buffer.
struct Span {
    // Equal bounds mean an empty range, as for a note that starts past the end of the buffer.
    std::size_t first, last;
};

// At 44100 Hz, a start of 1.0 and a length of 0.5 give [44100, 66150). Negative times are raised
// to zero before the cast because a negative double cannot be converted to an unsigned type.
Span spanOf(const StereoBuffer& out, double start, double length) {
    const auto first = static_cast<std::size_t>(std::max(0.0, start * out.sampleRate));
    const auto last = static_cast<std::size_t>(std::max(0.0, (start + length) * out.sampleRate));
    return {std::min(first, out.frames()), std::min(last, out.frames())};
}

// Constant-power pan.
void mixInto(StereoBuffer& out, std::size_t i, double value, double pan) {
    // Maps pan -1..1 to 0..pi/2, so the squared gains always sum to one. Centre gives pi/4, about
    // 0.707 on each side.
    const double angle = (pan + 1) * kTwoPi / 8;
    out.left[i] += static_cast<float>(value * std::cos(angle));
    out.right[i] += static_cast<float>(value * std::sin(angle));
}

// Attack-sustain-release envelope over a held note.
double envelope(double t, double duration, double attack, double release) {
    // The level ramps up to 1, holds until duration, then falls linearly to 0 over release. With a
    // release of 0.8, it is 0.5 at 0.4 s after the note ends.
    if (t < attack) return t / attack;
    if (t > duration) return std::max(0.0, 1.0 - (t - duration) / release);
    return 1.0;
}

// Linear congruential generator whose unsigned state wraps modulo 2^32, so a seed repeats the same
// sequence on every platform.
struct Noise {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        // Drops the weaker low bits; the remaining 24 divided by 2^23 span [0, 2), shifted to [-1,
        // 1).
        return (state >> 8) / double(1 << 23) - 1.0;
    }
};

}  // namespace

// right takes its size from left, which works because left is declared first and is therefore
// initialised first.
StereoBuffer::StereoBuffer(int rate, double seconds)
    : sampleRate(rate), left(static_cast<std::size_t>(rate * seconds), 0.0f), right(left.size(), 0.0f) {}

// Equal temperament around note 69 at 440 Hz: twelve notes down, 57 gives 220 Hz.
double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void addPad(StereoBuffer& out, double start, double duration, double frequency, double gain) {
    constexpr double kAttack = 0.5, kRelease = 0.8;
    // The range includes the release, so the tail reaches zero instead of being cut off.
    const Span span = spanOf(out, start, duration + kRelease);
    // Two slightly detuned band-limited saws, one per side, give the pad its width; the
    // harmonics come from the angle-addition recurrence instead of a sine each.
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        const double level = gain * envelope(t, duration, kAttack, kRelease);
        auto saw = [](double phase) {
            const double s1 = std::sin(phase), c1 = std::cos(phase);
            double s = s1, c = c1, sum = 0;
            for (int k = 1; k <= 6; ++k) {
                sum += s / (k * (1 + 0.3 * k));
                // Steps from harmonic k to k + 1. The new sine is held in next because the cosine
                // update still needs the old s.
                const double next = s * c1 + c * s1;
                c = c * c1 - s * s1;
                s = next;
            }
            return sum;
        };
        out.left[i] += static_cast<float>(level * saw(kTwoPi * frequency * 0.997 * t));
        // The 0.7 radian offset keeps the two sides from starting in phase.
        out.right[i] += static_cast<float>(level * saw(kTwoPi * frequency * 1.003 * t + 0.7));
    }
}

void addBass(StereoBuffer& out, double start, double duration, double frequency, double gain) {
    constexpr double kRelease = 0.06;
    const Span span = spanOf(out, start, duration + kRelease);
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        // The body falls from 1 at the onset towards 0.55, giving a plucked start before the held
        // level.
        const double body = 0.55 + 0.45 * std::exp(-t / 0.18);
        const double level = gain * body * envelope(t, duration, 0.005, kRelease);
        const double phase = kTwoPi * frequency * t;
        const double tone = std::sin(phase) + 0.35 * std::sin(2 * phase) * std::exp(-t / 0.25);
        // Dividing by tanh(1.5) rescales the saturation so that a tone of 1 still comes out as 1.
        mixInto(out, i, level * std::tanh(1.5 * tone) / std::tanh(1.5), 0.0);
    }
}

void addBell(StereoBuffer& out, double start, double duration, double frequency, double gain, double pan) {
    // The extra 1.2 s is eight time constants of the 0.15 s release, so the cut at the end is
    // about 0.0003 of the level.
    const double length = duration + 1.2;
    const Span span = spanOf(out, start, length);
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        // Two-operator FM; the modulation fades faster than the tone, so the note mellows.
        const double index = 1.8 * std::exp(-t / 0.25);
        const double tone = std::sin(kTwoPi * frequency * t + index * std::sin(kTwoPi * frequency * 2 * t));
        const double decay = std::exp(-t / 0.9) * (t > duration ? std::exp(-(t - duration) / 0.15) : 1.0);
        // A 4 ms ramp avoids a click at the onset.
        const double attack = std::min(1.0, t / 0.004);
        mixInto(out, i, gain * attack * decay * tone, pan);
    }
}

void addKick(StereoBuffer& out, double start, double gain) {
    const Span span = spanOf(out, start, 0.45);
    double phase = 0;
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        const double frequency = 45 + 95 * std::exp(-t / 0.035);
        // The pitch drops from 140 Hz towards 45 Hz, so phase is accumulated sample by sample;
        // multiplying the current frequency by t would give the wrong sweep.
        phase += kTwoPi * frequency / out.sampleRate;
        mixInto(out, i, gain * std::exp(-t / 0.16) * std::sin(phase), 0.0);
    }
}

void addSnare(StereoBuffer& out, double start, double gain, std::uint32_t seed) {
    const Span span = spanOf(out, start, 0.35);
    Noise noise{seed};
    double previous = 0;
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        const double n = noise.next();
        const double bright = n - 0.6 * previous;  // tilt the noise towards the highs
        previous = n;
        // A short 185 Hz tone under the noise stands for the drum's body and dies away sooner than
        // the noise.
        const double tone = std::sin(kTwoPi * 185 * t) * std::exp(-t / 0.04);
        mixInto(out, i, gain * (0.7 * bright * std::exp(-t / 0.09) + 0.5 * tone), 0.1);
    }
}

void addHat(StereoBuffer& out, double start, double gain, double length, std::uint32_t seed) {
    // length is a decay time constant, not the audible duration. Six of them bring the level to
    // about 0.0025, so 0.025 occupies 0.15 s.
    const Span span = spanOf(out, start, length * 6);
    Noise noise{seed};
    double previous = 0;
    for (std::size_t i = span.first; i < span.last; ++i) {
        const double t = double(i) / out.sampleRate - start;
        const double n = noise.next();
        const double high = n - previous;  // first difference: only the top of the noise
        previous = n;
        mixInto(out, i, gain * 0.5 * high * std::exp(-t / length), -0.3);
    }
}
