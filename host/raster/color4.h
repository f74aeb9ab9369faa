// Colours as four floats in the texels' memory order (blue, green, red, alpha): SSE2 lanes
// where the processor has them, plain floats elsewhere.
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::raster {

#if defined(__SSE2__)

// Lane 0 is blue, 1 green, 2 red and 3 alpha. The operators work on all four lanes, alpha
// included, and do not clamp.
struct Color4 {
    __m128 v;
};

inline Color4 Splat(float x) { return {_mm_set1_ps(x)}; }
// Arguments come red first but are stored blue first: opaque red (1, 0, 0, 1) becomes lanes 0, 0,
// 1, 1.
inline Color4 MakeColor(float r, float g, float b, float a) { return {_mm_setr_ps(b, g, r, a)}; }
inline Color4 operator+(Color4 a, Color4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Color4 operator-(Color4 a, Color4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Color4 operator*(Color4 a, Color4 b) { return {_mm_mul_ps(a.v, b.v)}; }
// max returns its second operand for NaN, so NaN clamps to 0.
inline Color4 Clamp01(Color4 a) { return {_mm_min_ps(_mm_max_ps(a.v, _mm_setzero_ps()), _mm_set1_ps(1.0f))}; }

// A texel or pixel, channels 0 to 255.
inline Color4 FromTexel(uint32_t texel) {
    __m128i zero = _mm_setzero_si128();
    // Interleaving with zeros widens bytes to 16 and then 32 bits, lowest byte first: 0xFF804020
    // becomes 32, 64, 128, 255.
    __m128i x = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(texel)), zero), zero);
    return {_mm_cvtepi32_ps(x)};
}

// Channels 0 to 1, rounded to bytes.
inline uint32_t ToPixel(Color4 c) {
    // The added half turns the truncation below into rounding: 0.5 gives 127.5, then 128. Clamping
    // first keeps every lane within 0 to 255.
    __m128 scaled = _mm_add_ps(_mm_mul_ps(Clamp01(c).v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    __m128i i = _mm_cvttps_epi32(scaled);
    // Both packs saturate, which changes nothing in that range; the low four bytes end up as the
    // pixel.
    i = _mm_packs_epi32(i, i);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}

// Only lane 0 can be read out directly, so alpha is copied there first.
inline float Alpha(Color4 c) { return _mm_cvtss_f32(_mm_shuffle_ps(c.v, c.v, _MM_SHUFFLE(3, 3, 3, 3))); }

inline Color4 WithAlpha(Color4 c, float alpha) {
    // All ones keep the three colour lanes of c; the zero lane takes alpha instead.
    const __m128 colourLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return {_mm_or_ps(_mm_and_ps(colourLanes, c.v), _mm_andnot_ps(colourLanes, _mm_set1_ps(alpha)))};
}

// The dot3 operation: both colours mapped to [-1, 1], red, green and blue multiplied and summed.
inline float Dot3(Color4 a, Color4 b) {
    __m128 half = _mm_set1_ps(0.5f);
    // (2a - 1)(2b - 1) equals 4(a - 1/2)(b - 1/2), so the factor 4 is applied once, after the sum.
    // The alpha product is computed here but never added.
    __m128 p = _mm_mul_ps(_mm_sub_ps(a.v, half), _mm_sub_ps(b.v, half));
    __m128 sum = _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))),
                            _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
    return 4.0f * _mm_cvtss_f32(sum);
}

inline void Channels(Color4 c, float out[4]) { _mm_storeu_ps(out, c.v); }

#else

struct Color4 {
    float v[4];
};

inline Color4 Splat(float x) { return {{x, x, x, x}}; }
inline Color4 MakeColor(float r, float g, float b, float a) { return {{b, g, r, a}}; }
inline Color4 operator+(Color4 a, Color4 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Color4 operator-(Color4 a, Color4 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline Color4 operator*(Color4 a, Color4 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
// NaN fails the first comparison and gives 0, matching the SSE2 branch.
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
inline Color4 Clamp01(Color4 a) { return {{Clamp01(a.v[0]), Clamp01(a.v[1]), Clamp01(a.v[2]), Clamp01(a.v[3])}}; }

inline Color4 FromTexel(uint32_t texel) {
    // The shifts bind tighter than the masks, so each channel is moved down before it is cut to 8
    // bits.
    return {{float(texel & 255), float(texel >> 8 & 255), float(texel >> 16 & 255), float(texel >> 24)}};
}

inline uint32_t ToPixel(Color4 c) {
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) pixel |= static_cast<uint32_t>(Clamp01(c.v[k]) * 255.0f + 0.5f) << (8 * k);
    return pixel;
}

inline float Alpha(Color4 c) { return c.v[3]; }
inline Color4 WithAlpha(Color4 c, float alpha) { return {{c.v[0], c.v[1], c.v[2], alpha}}; }

inline float Dot3(Color4 a, Color4 b) {
    return 4.0f * ((a.v[2] - 0.5f) * (b.v[2] - 0.5f) + (a.v[1] - 0.5f) * (b.v[1] - 0.5f) + (a.v[0] - 0.5f) * (b.v[0] - 0.5f));
}

inline void Channels(Color4 c, float out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = c.v[k];
}

#endif

}  // namespace host::raster
