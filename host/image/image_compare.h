// How far apart two pictures of one size are.
#pragma once
#include "host/image/png_file.h"

namespace host {

// Peak signal-to-noise ratio over the red, green and blue channels, in dB (infinite when equal;
// pictures of different sizes compare as 0).
double Psnr(const Image& a, const Image& b);

// The largest difference of any red, green or blue value between two pictures (256 when their
// sizes differ).
int LargestDifference(const Image& a, const Image& b);

}  // namespace host
