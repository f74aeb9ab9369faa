// Decoding of the texel formats the rasterizer accepts into 0xAARRGGBB texels.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host::w3d {

// Bytes of one DXT1 level: ceil(w/4) * ceil(h/4) blocks of 8 bytes.
size_t Dxt1LevelBytes(uint32_t width, uint32_t height);

// Standard BC1: four colours when c0 > c1, else three colours and transparent black.
void DecodeDxt1(const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t* texels);
// 16-bit texels in host byte order, red in the top five bits.
void DecodeR5G6B5(const uint16_t* source, uint32_t width, uint32_t height, uint32_t* texels);

// One level down: each texel the rounded mean of the 2x2 (or 2x1) texels under it.
void HalveLevel(const uint32_t* source, uint32_t width, uint32_t height, uint32_t* destination);

}  // namespace host::w3d
