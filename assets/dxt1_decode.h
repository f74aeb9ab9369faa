// DXT1 blocks to 16-bit R5G6B5 texels with the four-colour palette, for rasterizers without DXT1.
#pragma once
#include <cstdint>

// Reads ceil(width/4) x ceil(height/4) blocks of 8 bytes; writes width x height texels.
void DecodeDXT1(const uint8_t* blocks, uint16_t* image, uint32_t width, uint32_t height);
