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

// Textures of one size share their addressing: the engine samples its normal map and its
// colour texture at the same coordinates.
template <int N>
using Textures = const W3D_Texture* const (&)[N];

template <int N>
inline void SampleNearest(Textures<N> textures, uint32_t n, float u, float v, Color4 (&out)[N]) {
    const TextureLevel& first = textures[0]->levels[n];
    uint32_t x = uint32_t(SafeFloor(u * float(first.width))) & (first.width - 1);
    uint32_t y = uint32_t(SafeFloor(v * float(first.height))) & (first.height - 1);
    uint32_t index = first.Index(x, y);
    for (int k = 0; k < N; ++k) out[k] = FromTexel(textures[k]->levels[n].texels[index]);
}

template <int N>
inline void SampleBilinear(Textures<N> textures, uint32_t n, float u, float v, Color4 (&out)[N]) {
    const TextureLevel& first = textures[0]->levels[n];
    float x = u * float(first.width) - 0.5f, y = v * float(first.height) - 0.5f;
    int32_t ix = SafeFloor(x), iy = SafeFloor(y);
    float fx = x - float(ix), fy = y - float(iy);
    uint32_t maskX = first.width - 1, maskY = first.height - 1;
    uint32_t c0 = TextureLevel::ColumnPart(uint32_t(ix) & maskX), c1 = TextureLevel::ColumnPart(uint32_t(ix + 1) & maskX);
    uint32_t r0 = first.RowPart(uint32_t(iy) & maskY), r1 = first.RowPart(uint32_t(iy + 1) & maskY);
    for (int k = 0; k < N; ++k) {
        const uint32_t* t = textures[k]->levels[n].texels.data();
        Color4 top = Lerp(FromTexel(t[r0 + c0]), FromTexel(t[r0 + c1]), fx);
        Color4 bottom = Lerp(FromTexel(t[r1 + c0]), FromTexel(t[r1 + c1]), fx);
        out[k] = Lerp(top, bottom, fy);
    }
}

// Channels 0 to 1. lod is log2 of the texels a pixel step covers on level 0. All N textures
// have the first one's size, filters and levels.
template <int N>
inline void SampleTextures(Textures<N> textures, float u, float v, float lod, Color4 (&out)[N]) {
    const W3D_Texture& first = *textures[0];
    if (!(lod > 0.0f) || first.minFilter != W3D_LINEAR_MIP_LINEAR) {
        uint32_t filter = lod > 0.0f ? first.minFilter : first.magFilter;
        filter == W3D_NEAREST ? SampleNearest(textures, 0, u, v, out) : SampleBilinear(textures, 0, u, v, out);
    } else if (lod >= float(first.usableLevels - 1)) {
        SampleBilinear(textures, first.usableLevels - 1, u, v, out);
    } else {
        uint32_t n = static_cast<uint32_t>(lod);
        Color4 below[N];
        SampleBilinear(textures, n, u, v, out);
        SampleBilinear(textures, n + 1, u, v, below);
        for (int k = 0; k < N; ++k) out[k] = Lerp(out[k], below[k], lod - float(n));
    }
    for (Color4& texel : out) texel = texel * Splat(1.0f / 255.0f);
}

inline Color4 SampleTexture(const W3D_Texture& texture, float u, float v, float lod) {
    const W3D_Texture* const textures[1] = {&texture};
    Color4 texel[1];
    SampleTextures(textures, u, v, lod, texel);
    return texel[0];
}

// Whether two textures can be sampled as one.
inline bool Alike(const W3D_Texture& a, const W3D_Texture& b) {
    return a.width == b.width && a.height == b.height && a.minFilter == b.minFilter && a.magFilter == b.magFilter &&
           a.usableLevels == b.usableLevels;
}

}  // namespace host::raster
