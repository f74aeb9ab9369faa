// DXT1 DDS files: a 128-byte header, then every mip level's 4 x 4 blocks in order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/common/image.h"

// How much each of red, green and blue counts when fitting block colours.
using ChannelWeights = std::array<float, 3>;

inline constexpr ChannelWeights kPerceptualWeights{0.2126f, 0.7152f, 0.0722f};
inline constexpr ChannelWeights kUniformWeights{1.0f, 1.0f, 1.0f};

// levels[0] is the full image, each next level half the size, down to 1 x 1.
std::string ddsBytes(const std::vector<Image>& levels, ChannelWeights weights);
