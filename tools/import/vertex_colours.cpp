/*
 * Ties colours to places on one fixed palette: ColourPalette() paints it and PaletteUv() finds a
 * colour in it. Both use the index red x 256 + green x 16 + blue, with levels 0 to 15, so the
 * layout can only be changed in both together.
 */
#include "tools/import/vertex_colours.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLevels = 16;              // per channel
constexpr int kAcross = 64;              // colours in a row of the palette
constexpr int kBlock = 4;                // texels a side of one colour
constexpr int kSide = kAcross * kBlock;  // 256 texels
static_assert(kAcross * kAcross == kLevels * kLevels * kLevels);

int level(float c) { return int(std::lround(std::clamp(c, 0.0f, 1.0f) * (kLevels - 1))); }

}  // namespace

Image ColourPalette() {
    Image palette(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int index = (y / kBlock) * kAcross + x / kBlock;
            std::uint8_t* t = palette.at(x, y);
            // Steps of 17 spread the 16 levels over the whole byte, as 15 x 17 is 255.
            t[0] = std::uint8_t(index / (kLevels * kLevels) * 17);
            t[1] = std::uint8_t(index / kLevels % kLevels * 17);
            t[2] = std::uint8_t(index % kLevels * 17);
        }
    return palette;
}

std::array<float, 2> PaletteUv(const std::array<float, 3>& colour) {
    const int index = (level(colour[0]) * kLevels + level(colour[1])) * kLevels + level(colour[2]);
    // Aims at the middle of the block, away from neighbouring colours. Pure red has index 3840, so
    // column 0 and row 60, which gives x 2 and y 242.
    const float x = float((index % kAcross) * kBlock + kBlock / 2), y = float((index / kAcross) * kBlock + kBlock / 2);
    return {x / kSide, 1.0f - y / kSide};
}
