// MP3 encoding of a stereo buffer with libmp3lame: constant bit rate, joint stereo.
#pragma once

#include <string>

#include "tools/data/instruments.h"

// The encoded stream, or an empty string with error set when the encoder fails.
std::string encodeMp3(const StereoBuffer& music, int kbps, std::string& error);
