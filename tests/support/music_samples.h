// The music as samples to compare with: a raw 16-bit file read back, and libmpg123's own
// decode of an MP3 file (the audio tests and the soak benchmark).
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/mpega/file_decode.h"

// Interleaved 16-bit stereo, as a raw file holds it; empty when there is no such file.
inline std::vector<int16_t> ReadRawSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

using host::mpega::DecodeWithLibmpg123;
