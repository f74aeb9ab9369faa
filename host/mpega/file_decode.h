// A whole MP3 file as libmpg123 decodes it on its own, without the library service around it:
// what the tests and benchmarks hold that service's output against.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace host::mpega {

// Interleaved stereo in 16-bit (int16_t) or float samples, at one of `rates` (the file's own
// where it is one of them); `rate`, when given, gets the rate it decoded at. Empty when the
// file cannot be opened.
template <typename Sample>
std::vector<Sample> DecodeWithLibmpg123(const std::string& path, std::initializer_list<long> rates,
                                        long* rate = nullptr);

}  // namespace host::mpega
