// DXT1 levels: their size in a file, and their blocks to 16-bit R5G6B5 texels with the
// four-colour palette, for rasterizers without DXT1.
#pragma once
#include <cstdint>

// Bytes of one level: ceil(width/4) x ceil(height/4) blocks of 8 bytes.
inline uint32_t DXT1LevelBytes(uint32_t width, uint32_t height) { return ((width + 3) / 4) * ((height + 3) / 4) * 8; }
// A side of the next level down: half, never below 1.
inline uint32_t HalfLevelSide(uint32_t side) { return side > 1 ? side / 2 : 1; }

// Reads ceil(width/4) x ceil(height/4) blocks of 8 bytes; writes width x height texels.
void DecodeDXT1(const uint8_t* blocks, uint16_t* image, uint32_t width, uint32_t height);
