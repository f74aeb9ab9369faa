// Texture sampling: nearest, bilinear and trilinear with repeat, on packed 0xAARRGGBB texels.
// Filtering is in integers with 8-bit weights, each step rounded to a byte, so that the
// lane kernels can compute the same texels bit for bit.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/raster/color4.h"
#include "host/raster/texture.h"

namespace host::raster {

// A texel coordinate limited to [-2^30, 2^30], NaN to the lower end, as the lanes' max and min
// instructions limit it: its floor is then exact, and coordinates beyond a billion texels
// address the first column or row.
inline float TexelCoordinate(float x) {
    constexpr float kLimit = 1073741824.0f;
    x = x > -kLimit ? x : -kLimit;
    return x < kLimit ? x : kLimit;
}

// floor of a limited coordinate
inline int32_t TexelFloor(float x) {
    int32_t i = static_cast<int32_t>(x);
    return i - (static_cast<float>(i) > x);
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

// A fraction in [0, 1) as a weight of 0 to 255 (in 256ths); anything else weighs 0.
inline uint32_t FilterWeight(float fraction) {
    return fraction >= 0.0f && fraction < 1.0f ? static_cast<uint32_t>(static_cast<int32_t>(fraction * 256.0f)) : 0;
}

// A coordinate's fraction, which is never negative, as FilterWeight gives it: it rounds up to 1
// just left of a texel.
inline uint32_t FractionWeight(float fraction) {
    return fraction < 1.0f ? static_cast<uint32_t>(static_cast<int32_t>(fraction * 256.0f)) : 0;
}

// Per channel (a * (256 - w) + b * w + 128) >> 8. Two channels share each 32-bit product:
// every partial sum stays below 65536, so no carry crosses into the neighbouring channel.
inline uint32_t LerpTexel(uint32_t a, uint32_t b, uint32_t w) {
    constexpr uint32_t kEven = 0x00ff00ffu, kHalf = 0x00800080u;
    uint32_t even = ((a & kEven) * (256 - w) + (b & kEven) * w + kHalf) >> 8 & kEven;
    uint32_t odd = ((a >> 8 & kEven) * (256 - w) + (b >> 8 & kEven) * w + kHalf) >> 8 & kEven;
    return even | odd << 8;
}

// Textures of one size share their addressing: the engine samples its normal map and its
// colour texture at the same coordinates.
template <int N>
using Textures = const W3D_Texture* const (&)[N];

template <int N>
inline void SampleNearest(Textures<N> textures, uint32_t n, float u, float v, uint32_t (&out)[N]) {
    const TextureLevel& first = textures[0]->levels[n];
    uint32_t x = uint32_t(TexelFloor(TexelCoordinate(u * float(first.width)))) & (first.width - 1);
    uint32_t y = uint32_t(TexelFloor(TexelCoordinate(v * float(first.height)))) & (first.height - 1);
    uint32_t index = first.Index(x, y);
    for (int k = 0; k < N; ++k) out[k] = textures[k]->levels[n].texels[index];
}

template <int N>
inline void SampleBilinear(Textures<N> textures, uint32_t n, float u, float v, uint32_t (&out)[N]) {
    const TextureLevel& first = textures[0]->levels[n];
    float x = TexelCoordinate(u * float(first.width) - 0.5f), y = TexelCoordinate(v * float(first.height) - 0.5f);
    int32_t ix = TexelFloor(x), iy = TexelFloor(y);
    uint32_t wx = FractionWeight(x - float(ix)), wy = FractionWeight(y - float(iy));
    uint32_t maskX = first.width - 1, maskY = first.height - 1;
    uint32_t c = TextureLevel::ColumnPart(uint32_t(ix) & maskX);
    uint32_t r0 = first.RowPart(uint32_t(iy) & maskY), r1 = first.RowPart(uint32_t(iy + 1) & maskY);
    for (int k = 0; k < N; ++k) {
        const uint32_t* top = textures[k]->levels[n].texels.data() + r0 + c;
        const uint32_t* bottom = textures[k]->levels[n].texels.data() + r1 + c;
        out[k] = LerpTexel(LerpTexel(top[0], top[1], wx), LerpTexel(bottom[0], bottom[1], wx), wy);
    }
}

// Packed texels. lod is log2 of the texels a pixel step covers on level 0. All N textures
// have the first one's size, filters and levels.
template <int N>
inline void SampleTexels(Textures<N> textures, float u, float v, float lod, uint32_t (&out)[N]) {
    const W3D_Texture& first = *textures[0];
    if (!(lod > 0.0f) || first.minFilter != W3D_LINEAR_MIP_LINEAR) {
        uint32_t filter = lod > 0.0f ? first.minFilter : first.magFilter;
        filter == W3D_NEAREST ? SampleNearest(textures, 0, u, v, out) : SampleBilinear(textures, 0, u, v, out);
    } else if (lod >= float(first.usableLevels - 1)) {
        SampleBilinear(textures, first.usableLevels - 1, u, v, out);
    } else {
        uint32_t n = static_cast<uint32_t>(lod);
        uint32_t below[N];
        SampleBilinear(textures, n, u, v, out);
        SampleBilinear(textures, n + 1, u, v, below);
        uint32_t w = FilterWeight(lod - float(n));
        for (int k = 0; k < N; ++k) out[k] = LerpTexel(out[k], below[k], w);
    }
}

// Channels 0 to 1.
template <int N>
inline void SampleTextures(Textures<N> textures, float u, float v, float lod, Color4 (&out)[N]) {
    uint32_t texels[N];
    SampleTexels(textures, u, v, lod, texels);
    for (int k = 0; k < N; ++k) out[k] = FromTexel(texels[k]) * Splat(1.0f / 255.0f);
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
