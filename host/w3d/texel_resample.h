// Stretching a level to another size, for textures whose sides are not powers of two: the
// sampler wraps with a mask, so it keeps every level at a power-of-two size.
#pragma once
#include <cstdint>
#include <vector>

namespace host::w3d {

// Bilinear, texel centres on texel centres, wrapping round as the texture repeats; each channel
// of the 0xAARRGGBB texels on its own.
std::vector<uint32_t> ResampleLevel(const std::vector<uint32_t>& source, uint32_t width, uint32_t height,
                                    uint32_t newWidth, uint32_t newHeight);

}  // namespace host::w3d
