// Texture sampling: nearest, bilinear and trilinear with repeat, on packed 0xAARRGGBB texels.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/raster/texture.h"

namespace host::raster {

// floor(value) for texel addressing; NaN and far-out values give 0 instead of undefined behaviour.
inline int32_t SafeFloor(float value) {
    if (!(value > -1.0e9f && value < 1.0e9f)) return 0;
    int32_t i = static_cast<int32_t>(value);
    return i - (static_cast<float>(i) > value);
}

// A fast log2 (error about 0.005): the exponent plus a quadratic in the mantissa.
inline float FastLog2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    float exponent = static_cast<float>(int32_t(bits >> 23 & 255) - 128);
    bits = (bits & 0x007fffff) | 0x3f800000;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    return exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

// Per-channel a + (b - a) * f / 256 on packed texels, f in 0..256, rounded.
inline uint32_t LerpTexel(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = ((a & 0x00ff00ff) * g + (b & 0x00ff00ff) * f + 0x00800080) >> 8 & 0x00ff00ff;
    uint32_t ag = (((a >> 8) & 0x00ff00ff) * g + ((b >> 8) & 0x00ff00ff) * f + 0x00800080) & 0xff00ff00;
    return rb | ag;
}

inline uint32_t SampleNearest(const TextureLevel& level, float u, float v) {
    int32_t x = SafeFloor(u * level.width) & (level.width - 1);
    int32_t y = SafeFloor(v * level.height) & (level.height - 1);
    return level.texels[level.Index(uint32_t(x), uint32_t(y))];
}

inline uint32_t SampleBilinear(const TextureLevel& level, float u, float v) {
    int32_t fx = SafeFloor(u * float(level.width * 256) - 128.0f);
    int32_t fy = SafeFloor(v * float(level.height * 256) - 128.0f);
    uint32_t maskX = level.width - 1, maskY = level.height - 1;
    uint32_t x0 = uint32_t(fx >> 8) & maskX, x1 = (x0 + 1) & maskX;
    uint32_t y0 = uint32_t(fy >> 8) & maskY, y1 = (y0 + 1) & maskY;
    const uint32_t* t = level.texels.data();
    uint32_t wx = uint32_t(fx) & 255, wy = uint32_t(fy) & 255;
    return LerpTexel(LerpTexel(t[level.Index(x0, y0)], t[level.Index(x1, y0)], wx),
                     LerpTexel(t[level.Index(x0, y1)], t[level.Index(x1, y1)], wx), wy);
}

// lod is log2 of the texels a pixel step covers on level 0.
inline uint32_t SampleTexture(const W3D_Texture& texture, float u, float v, float lod) {
    const TextureLevel& base = texture.levels[0];
    if (!(lod > 0.0f)) return texture.magFilter == W3D_NEAREST ? SampleNearest(base, u, v) : SampleBilinear(base, u, v);
    if (texture.minFilter == W3D_NEAREST) return SampleNearest(base, u, v);
    if (texture.minFilter == W3D_LINEAR) return SampleBilinear(base, u, v);
    float top = float(texture.usableLevels - 1);
    if (lod >= top) return SampleBilinear(texture.levels[texture.usableLevels - 1], u, v);
    int32_t n = static_cast<int32_t>(lod);
    uint32_t f = static_cast<uint32_t>((lod - float(n)) * 256.0f + 0.5f);
    return LerpTexel(SampleBilinear(texture.levels[n], u, v), SampleBilinear(texture.levels[n + 1], u, v), f);
}

}  // namespace host::raster
