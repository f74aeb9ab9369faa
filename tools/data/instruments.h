// Synthesised voices that add one note or hit into a stereo buffer.
#pragma once

#include <cstdint>
#include <vector>

struct StereoBuffer {
    int sampleRate = 44100;
    std::vector<float> left, right;

    StereoBuffer(int rate, double seconds);
    std::size_t frames() const { return left.size(); }
};

// Times and durations in seconds; pan -1 is left, 0 centre, 1 right.
void addPad(StereoBuffer& out, double start, double duration, double frequency, double gain);
void addBass(StereoBuffer& out, double start, double duration, double frequency, double gain);
void addBell(StereoBuffer& out, double start, double duration, double frequency, double gain, double pan);
void addKick(StereoBuffer& out, double start, double gain);
void addSnare(StereoBuffer& out, double start, double gain, std::uint32_t seed);
void addHat(StereoBuffer& out, double start, double gain, double length, std::uint32_t seed);

double midiFrequency(int note);
