// How both drivers keep a texture's levels: at power-of-two sizes whatever the image's, as the
// software sampler wraps with a mask. Level n of a w x h image goes, stretched, to level n of
// the next powers of two up; the levels not given are made from the level above, so that a
// texture looks the same whichever driver draws it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace host::w3d {

uint32_t PowerOfTwoAtLeast(uint32_t size);
// One level down: half, never below 1.
uint32_t HalfSize(uint32_t size);
// The levels from width x height down to 1x1.
uint32_t ChainLength(uint32_t width, uint32_t height);

// Level n of the image (format W3D_DXT1 or W3D_R5G6B5, imageWidth x imageHeight at level 0)
// as 0xAARRGGBB texels at its kept size.
std::vector<uint32_t> KeptLevelTexels(uint32_t format, const void* image, uint32_t imageWidth, uint32_t imageHeight,
                                      size_t n, uint32_t keptWidth, uint32_t keptHeight);

// The kept levels below level `from`, whose texels are `texels` (width x height), each made by
// halving the one above, down to the next one given (or all of them); each goes to made.
using MadeLevel = std::function<void(size_t n, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)>;
void MakeLevelsBelow(std::vector<uint32_t> texels, uint32_t width, uint32_t height, size_t from,
                     const std::vector<bool>& given, bool all, const MadeLevel& made);

}  // namespace host::w3d
