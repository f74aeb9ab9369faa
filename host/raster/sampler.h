// Texture sampling: nearest, bilinear and trilinear with repeat, on packed 0xAARRGGBB texels.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/raster/color4.h"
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

inline Color4 SampleNearest(const TextureLevel& level, float u, float v) {
    uint32_t x = uint32_t(SafeFloor(u * float(level.width))) & (level.width - 1);
    uint32_t y = uint32_t(SafeFloor(v * float(level.height))) & (level.height - 1);
    return FromTexel(level.texels[level.Index(x, y)]);
}

inline Color4 SampleBilinear(const TextureLevel& level, float u, float v) {
    float x = u * float(level.width) - 0.5f, y = v * float(level.height) - 0.5f;
    int32_t ix = SafeFloor(x), iy = SafeFloor(y);
    float fx = x - float(ix), fy = y - float(iy);
    uint32_t maskX = level.width - 1, maskY = level.height - 1;
    uint32_t c0 = TextureLevel::ColumnPart(uint32_t(ix) & maskX), c1 = TextureLevel::ColumnPart(uint32_t(ix + 1) & maskX);
    const uint32_t* r0 = level.texels.data() + level.RowPart(uint32_t(iy) & maskY);
    const uint32_t* r1 = level.texels.data() + level.RowPart(uint32_t(iy + 1) & maskY);
    Color4 top = Lerp(FromTexel(r0[c0]), FromTexel(r0[c1]), fx);
    Color4 bottom = Lerp(FromTexel(r1[c0]), FromTexel(r1[c1]), fx);
    return Lerp(top, bottom, fy);
}

// Channels 0 to 1. lod is log2 of the texels a pixel step covers on level 0.
inline Color4 SampleTexture(const W3D_Texture& texture, float u, float v, float lod) {
    const TextureLevel& base = texture.levels[0];
    Color4 texel;
    if (!(lod > 0.0f) || texture.minFilter != W3D_LINEAR_MIP_LINEAR) {
        uint32_t filter = lod > 0.0f ? texture.minFilter : texture.magFilter;
        texel = filter == W3D_NEAREST ? SampleNearest(base, u, v) : SampleBilinear(base, u, v);
    } else if (lod >= float(texture.usableLevels - 1)) {
        texel = SampleBilinear(texture.levels[texture.usableLevels - 1], u, v);
    } else {
        int32_t n = static_cast<int32_t>(lod);
        texel = Lerp(SampleBilinear(texture.levels[n], u, v), SampleBilinear(texture.levels[n + 1], u, v), lod - float(n));
    }
    return texel * Splat(1.0f / 255.0f);
}

}  // namespace host::raster
