// Full mipmap chains down to 1 x 1 by 2 x 2 averaging.
#pragma once

#include <vector>

#include "tools/common/image.h"

std::vector<Image> colourMipChain(const Image& level0);

// Averages the decoded unit vectors and renormalises them, so coarse levels stay unit length.
std::vector<Image> normalMipChain(const Image& level0);
