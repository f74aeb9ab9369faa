// The lane vocabulary every lane file shares: vectors of QUORVEX_LANES 32-bit values and the
// operations whose best form depends on the width, one definition each. Included by a file
// built for one instruction set, once per width, after defining QUORVEX_LANES and
// QUORVEX_LANE_NAMESPACE: all of it has internal linkage, so that code built for a wider set
// cannot stand in for the baseline's.
#include <immintrin.h>

#include <cstdint>

namespace host::raster::QUORVEX_LANE_NAMESPACE {

namespace {

#define LANE_INLINE inline __attribute__((always_inline))

constexpr int N = QUORVEX_LANES;
static_assert(N == 4 || N == 8 || N == 16);
typedef float F __attribute__((vector_size(4 * N)));
typedef int32_t I __attribute__((vector_size(4 * N)));
typedef uint32_t U __attribute__((vector_size(4 * N)));
typedef uint16_t H __attribute__((vector_size(4 * N)));
typedef int64_t Q __attribute__((vector_size(4 * N)));  // half the lanes
typedef uint32_t Bits;                                  // one bit per lane

constexpr Bits kAllLanes = (1u << N) - 1;

LANE_INLINE I Iota() {
    I r;
    for (int i = 0; i < N; ++i) r[i] = i;
    return r;
}

template <typename V, typename T>
LANE_INLINE V LoadVector(const T* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
LANE_INLINE void StoreVector(T* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

LANE_INLINE F ToFloat(I i) { return __builtin_convertvector(i, F); }

// Truncation towards zero; out-of-range lanes give INT32_MIN, as the instruction does.
LANE_INLINE I Truncate(F f) {
#if QUORVEX_LANES == 16
    return (I)_mm512_maskz_cvttps_epi32(0xffff, (__m512)f);  // the unmasked form warns in GCC 12
#elif QUORVEX_LANES == 8
    return (I)_mm256_cvttps_epi32((__m256)f);
#else
    return (I)_mm_cvttps_epi32((__m128)f);
#endif
}

// The lanes whose top bit is set.
LANE_INLINE Bits MaskBits(I mask) {
#if QUORVEX_LANES == 16
    return _mm512_movepi32_mask((__m512i)mask);
#elif QUORVEX_LANES == 8
    return Bits(_mm256_movemask_ps((__m256)mask));
#else
    return Bits(_mm_movemask_ps((__m128)mask));
#endif
}

// The 64-bit lanes whose top bit is set.
LANE_INLINE Bits NegativeBits(Q v) {
#if QUORVEX_LANES == 16
    return _mm512_movepi64_mask((__m512i)v);
#elif QUORVEX_LANES == 8
    return Bits(_mm256_movemask_pd((__m256d)v));
#else
    return Bits(_mm_movemask_pd((__m128d)v));
#endif
}

LANE_INLINE I BitsMask(Bits bits) {
    I lane = I{} + 1;
    for (int i = 0; i < N; ++i) lane[i] <<= i;
    return ((I{} + int32_t(bits)) & lane) == lane;
}

LANE_INLINE I Select(I mask, I a, I b) { return (a & mask) | (b & ~mask); }
LANE_INLINE I Min(I a, I b) { return Select(a < b, a, b); }
LANE_INLINE I Max(I a, I b) { return Select(a > b, a, b); }

// a > b ? a : b and a < b ? a : b, NaN and signed zeros included: the instructions compute
// exactly that (the compiler does not use them for the conditional form).
LANE_INLINE F Max(F a, F b) {
#if QUORVEX_LANES == 16
    return (F)_mm512_maskz_max_ps(0xffff, (__m512)a, (__m512)b);  // the unmasked form warns in GCC 12
#elif QUORVEX_LANES == 8
    return (F)_mm256_max_ps((__m256)a, (__m256)b);
#else
    return (F)_mm_max_ps((__m128)a, (__m128)b);
#endif
}

LANE_INLINE F Min(F a, F b) {
#if QUORVEX_LANES == 16
    return (F)_mm512_maskz_min_ps(0xffff, (__m512)a, (__m512)b);
#elif QUORVEX_LANES == 8
    return (F)_mm256_min_ps((__m256)a, (__m256)b);
#else
    return (F)_mm_min_ps((__m128)a, (__m128)b);
#endif
}

}  // namespace

}  // namespace host::raster::QUORVEX_LANE_NAMESPACE
