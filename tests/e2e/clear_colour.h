// The clear colour of the demo and the viewer, (0.5, 0.5, 0.55), as a captured pixel
// (0xAARRGGBB) shows it.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace e2e {

// One channel of a pixel: shift 16 for red, 8 for green, 0 for blue.
inline int Channel(uint32_t pixel, int shift) { return int(pixel >> shift & 0xff); }

// The clear colour in bytes, within rounding.
inline bool IsClearColour(uint32_t pixel) {
    return std::abs(Channel(pixel, 16) - 128) <= 1 && std::abs(Channel(pixel, 8) - 128) <= 1 &&
           std::abs(Channel(pixel, 0) - 140) <= 1;
}

}  // namespace e2e
