/*
 * Composes the piece from fixed tables: chords, bass, arpeggio and drums are added straight to the
 * output, while the tune goes to its own buffer so that only it receives the echo. Bars and beats
 * become seconds through the constants below, and pitches are MIDI note numbers until a voice is
 * called. Mastering comes last because it measures the peak of the complete mix. No random source
 * or clock is used, so equal sample rates give equal notes and noise.
 */
#include "tools/data/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// One beat is 0.625 s, so a bar is 2.5 s and sixteen bars last 40 s.
constexpr double kBeat = 60.0 / 96.0;
constexpr int kBars = 16;
constexpr double kBar = 4 * kBeat;

struct Chord {
    int root;                  // bass note
    std::array<int, 3> tones;  // pad voicing
};

// Am F C E | Dm F C G | Am F C G | Am F G Am
const std::array<Chord, kBars> kChords{{
    {45, {57, 60, 64}},
    {41, {57, 60, 65}},
    {48, {55, 60, 64}},
    {40, {56, 59, 64}},
    {38, {57, 62, 65}},
    {41, {57, 60, 65}},
    {48, {55, 60, 64}},
    {43, {55, 59, 62}},
    {45, {57, 60, 64}},
    {41, {57, 60, 65}},
    {48, {55, 60, 64}},
    {43, {55, 59, 62}},
    {45, {57, 60, 64}},
    {41, {57, 60, 65}},
    {43, {55, 59, 62}},
    {45, {57, 60, 64}},
}};

// Beat counts from 0 within the bar and length is in beats. {4, 1.5, 0.5, 72} starts at 10 +
// 0.9375 = 10.9375 s and lasts 0.3125 s.
struct Note {
    int bar;
    double beat, length;
    int pitch;
};

// The tune enters in bar 4; bars 12 to 15 climb an octave and come home.
const std::vector<Note> kMelody{
    {4, 0, 1, 76},      {4, 1, 0.5, 69},    {4, 1.5, 0.5, 72},  {4, 2, 1.5, 76},    {4, 3.5, 0.5, 74},
    {5, 0, 1.5, 72},    {5, 1.5, 0.5, 69},  {5, 2, 1, 77},      {5, 3, 1, 76},      {6, 0, 1, 79},
    {6, 1, 0.5, 76},    {6, 1.5, 0.5, 74},  {6, 2, 1, 72},      {6, 3, 1, 76},      {7, 0, 1.5, 71},
    {7, 1.5, 0.5, 68},  {7, 2, 1, 71},      {7, 3, 1, 76},      {8, 0, 1, 77},      {8, 1, 0.5, 76},
    {8, 1.5, 0.5, 74},  {8, 2, 1.5, 69},    {8, 3.5, 0.5, 72},  {9, 0, 1, 72},      {9, 1, 1, 69},
    {9, 2, 1, 65},      {9, 3, 1, 69},      {10, 0, 1.5, 76},   {10, 1.5, 0.5, 74}, {10, 2, 0.5, 72},
    {10, 2.5, 0.5, 74}, {10, 3, 1, 76},     {11, 0, 2, 74},     {11, 2, 1, 71},     {11, 3, 1, 67},
    {12, 0, 1, 81},     {12, 1, 0.5, 79},   {12, 1.5, 0.5, 76}, {12, 2, 1.5, 81},   {12, 3.5, 0.5, 79},
    {13, 0, 1.5, 77},   {13, 1.5, 0.5, 76}, {13, 2, 1, 72},     {13, 3, 1, 69},     {14, 0, 1, 71},
    {14, 1, 1, 74},     {14, 2, 1, 79},     {14, 3, 1, 74},     {15, 0, 3.5, 69},
};

// Bass rhythm per bar in eighths: offset from the root in semitones, or -1 for a rest.
constexpr std::array<int, 8> kBassLine{0, -1, 0, 12, 0, 7, -1, 12};

// Bars count from 0, so bar 4 starts at 10 s.
double barStart(int bar) { return bar * kBar; }

void addChords(StereoBuffer& out) {
    for (int bar = 0; bar < kBars; ++bar) {
        // The last chord is held for 1.5 s from 37.5 s. With the pad's 0.8 s release it ends at
        // 39.8 s, just inside the buffer; a full bar would be cut off.
        const bool last = bar == kBars - 1;
        for (int tone : kChords[bar].tones)
            addPad(out, barStart(bar), last ? kBar * 0.6 : kBar, midiFrequency(tone), 0.05);
    }
}

void addBassLine(StereoBuffer& out) {
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = kChords[bar].root;
        // The two opening bars and the last hold a single root note; the others play the
        // eighth-note pattern.
        if (bar < 2 || bar == kBars - 1) {
            addBass(out, barStart(bar), kBar * 0.9, midiFrequency(root), 0.22);
            continue;
        }
        for (int eighth = 0; eighth < 8; ++eighth)
            if (kBassLine[eighth] >= 0)
                addBass(out, barStart(bar) + eighth * kBeat / 2, kBeat * 0.42, midiFrequency(root + kBassLine[eighth]),
                        0.2);
    }
}

// Writes the dry notes only; the caller passes a separate buffer that the echo later reads.
void addTune(StereoBuffer& out) {
    for (const Note& note : kMelody)
        addBell(out, barStart(note.bar) + note.beat * kBeat, note.length * kBeat, midiFrequency(note.pitch), 0.16,
                0.15);
}

// Broken chords an octave up in the middle section, answering the tune from the left.
void addArpeggio(StereoBuffer& out) {
    // Covers bars 8 to 14, leaving the final bar to the closing chord.
    for (int bar = 8; bar < kBars - 1; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth) {
            const auto& tones = kChords[bar].tones;
            // The integer division shifts the pattern by one in the second half of the bar, giving
            // tone indices 0 2 1 0, 0 2 1 0.
            const int pitch = tones[(eighth * 2 + eighth / 4) % 3] + 12;
            addBell(out, barStart(bar) + eighth * kBeat / 2, kBeat * 0.3, midiFrequency(pitch), 0.045, -0.6);
        }
}

void addDrums(StereoBuffer& out) {
    // Each hat and snare takes the next seed, so no two hits share a noise sequence. Adding or
    // reordering hits changes the noise of those that follow.
    std::uint32_t seed = 1;
    for (int bar = 2; bar < kBars - 1; ++bar) {
        const double bar0 = barStart(bar);
        // Off-beat hats are softer, and the last one in the bar rings longer to lead into the
        // next.
        for (int eighth = 0; eighth < 8; ++eighth)
            addHat(out, bar0 + eighth * kBeat / 2, eighth % 2 ? 0.05 : 0.08, eighth == 7 ? 0.09 : 0.025, seed++);
        // Bars 2 and 3 have hats only; kick and snare join when the tune enters.
        if (bar < 4) continue;
        addKick(out, bar0, 0.55);
        addKick(out, bar0 + 2 * kBeat, 0.55);
        // Odd bars get an extra, lighter kick half a beat after the second one.
        if (bar % 2) addKick(out, bar0 + 2.5 * kBeat, 0.4);
        addSnare(out, bar0 + kBeat, 0.22, seed++);
        addSnare(out, bar0 + 3 * kBeat, 0.22, seed++);
    }
    // A single kick marks the final downbeat.
    addKick(out, barStart(kBars - 1), 0.55);
}

// The dry part plus a dotted-eighth echo, thrown to the other side and fed back.
void mixWithEcho(StereoBuffer& out, const StereoBuffer& dry) {
    // Three quarters of a beat is 0.46875 s, or 20671 samples at 44100 Hz after truncation.
    const auto delay = static_cast<std::size_t>(0.75 * kBeat * out.sampleRate);
    std::vector<float> left(dry.frames(), 0.0f), right(dry.frames(), 0.0f);
    // Starting at delay keeps the unsigned index i - delay from wrapping; earlier samples have no
    // echo.
    for (std::size_t i = delay; i < dry.frames(); ++i) {
        // Each side reads the other's dry signal and echo, so repeats alternate sides at 0.35,
        // then about 0.12 of the original level.
        left[i] = 0.35f * dry.right[i - delay] + 0.35f * right[i - delay];
        right[i] = 0.35f * dry.left[i - delay] + 0.35f * left[i - delay];
    }
    // Both buffers must have the same length, as one index runs over both.
    for (std::size_t i = 0; i < out.frames(); ++i) {
        out.left[i] += dry.left[i] + left[i];
        out.right[i] += dry.right[i] + right[i];
    }
}

// Fades at both ends, soft limiting and normalisation to a fixed peak.
void master(StereoBuffer& out) {
    const double total = double(out.frames()) / out.sampleRate;
    float peak = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        const double t = double(i) / out.sampleRate;
        // The smallest term wins: 1 s in and 2.5 s out. In a 40 s piece, the gain is 0.5 at both
        // 0.5 s and 38.75 s.
        const double fade = std::min({1.0, t / 1.0, (total - t) / 2.5});
        out.left[i] = static_cast<float>(std::tanh(out.left[i] * 1.2) * fade);
        out.right[i] = static_cast<float>(std::tanh(out.right[i] * 1.2) * fade);
        // Measured after the fades, and over both channels together so that normalising keeps the
        // stereo balance.
        peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
    }
    // A silent buffer is left alone, which avoids dividing by zero.
    if (peak > 0)
        for (std::size_t i = 0; i < out.frames(); ++i) {
            out.left[i] *= 0.89f / peak;
            out.right[i] *= 0.89f / peak;
        }
}

}  // namespace

// The tune reaches the output only through the echo step, which adds its dry signal as well.
StereoBuffer composeMusic(int sampleRate) {
    const double seconds = kBars * kBar;
    StereoBuffer out(sampleRate, seconds);
    StereoBuffer tune(sampleRate, seconds);
    addChords(out);
    addBassLine(out);
    addTune(tune);
    addArpeggio(out);
    addDrums(out);
    mixWithEcho(out, tune);
    master(out);
    return out;
}
