// The music as samples to compare with: a raw 16-bit file read back, and libmpg123's own
// decode of an MP3 file (the audio tests and the soak benchmark).
#pragma once
#include <mpg123.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

// Interleaved 16-bit stereo, as a raw file holds it; empty when there is no such file.
inline std::vector<int16_t> ReadRawSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

// Interleaved stereo as libmpg123 decodes the file, in 16-bit or float samples, at one of
// `rates` (the file's own where it is one of them); `rate`, when given, gets the rate it
// decoded at. Empty when the file cannot be opened.
template <typename Sample>
std::vector<Sample> DecodeWithLibmpg123(const std::string& path, std::initializer_list<long> rates,
                                        long* rate = nullptr) {
    static_assert(std::is_same_v<Sample, int16_t> || std::is_same_v<Sample, float>);
    constexpr int kEncoding = std::is_same_v<Sample, float> ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16;
    std::vector<Sample> samples;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return samples;
    mpg123_format_none(handle);
    for (long r : rates) mpg123_format(handle, r, MPG123_STEREO, kEncoding);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long decodedRate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle, &decodedRate, &channels, &encoding);
        if (rate) *rate = decodedRate;
        alignas(Sample) unsigned char block[32768];
        size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(handle, block, sizeof(block), &done);
            const auto* values = reinterpret_cast<const Sample*>(block);
            samples.insert(samples.end(), values, values + done / sizeof(Sample));
        }
    }
    mpg123_delete(handle);
    return samples;
}
