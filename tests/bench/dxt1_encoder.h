// A small DXT1 encoder for the benchmark's textures: endpoints from the block's colour bounds,
// each texel the nearest of the four palette colours.
#pragma once
#include <cstdint>
#include <vector>

// width and height are multiples of 4 or below 4; texels are 0xAARRGGBB, rows top to bottom.
std::vector<uint8_t> EncodeDxt1(const uint32_t* texels, uint32_t width, uint32_t height);

// Level 0 and every smaller level down to 1x1, encoded one after the other.
std::vector<std::vector<uint8_t>> EncodeDxt1Chain(std::vector<uint32_t> texels, uint32_t width, uint32_t height);
