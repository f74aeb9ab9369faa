// The lane vocabulary every lane file shares: vectors of QUORVEX_LANES 32-bit values and the
// operations whose best form depends on the width, one definition each. Included by a file
// built for one instruction set, once per width, after defining QUORVEX_LANES and
// QUORVEX_LANE_NAMESPACE: all of it has internal linkage, so that code built for a wider set
// cannot stand in for the baseline's.
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace host::raster::QUORVEX_LANE_NAMESPACE {

namespace {

#ifndef LANE_INLINE
#define LANE_INLINE inline __attribute__((always_inline))
#endif

constexpr int N = QUORVEX_LANES;
static_assert(N == 4 || N == 8 || N == 16);
typedef float F __attribute__((vector_size(4 * N)));
typedef int32_t I __attribute__((vector_size(4 * N)));
typedef uint32_t U __attribute__((vector_size(4 * N)));
typedef uint16_t H __attribute__((vector_size(4 * N)));
typedef int64_t Q __attribute__((vector_size(4 * N)));   // half the lanes
typedef int64_t Q2 __attribute__((vector_size(8 * N)));  // all the lanes, in two registers
typedef uint32_t Bits;                                   // one bit per lane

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

LANE_INLINE I BitsMask(Bits bits) {
    I lane = I{} + 1;
    for (int i = 0; i < N; ++i) lane[i] <<= i;
    return ((I{} + int32_t(bits)) & lane) == lane;
}

LANE_INLINE I Select(I mask, I a, I b) { return (a & mask) | (b & ~mask); }
LANE_INLINE I Min(I a, I b) { return Select(a < b, a, b); }
LANE_INLINE I Max(I a, I b) { return Select(a > b, a, b); }

// What follows depends on the instruction set; without SSE2 only the vocabulary above.
#if defined(__SSE2__)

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

// Up to 8 lanes load one by one: on Zen 4 that is faster than its gather instruction (by some
// 6 % of the benchmark frame at 1 thread).
LANE_INLINE U Gather(const uint32_t* base, U index) {
#if QUORVEX_LANES == 16
    return (U)_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xffff, (__m512i)index, base, 4);
#else
    U r;
    for (int i = 0; i < N; ++i) r[i] = base[index[i]];
    return r;
#endif
}

// Packed texels as two halves: channels 0 and 2 in `even`, 1 and 3 in `odd`, one byte in
// the low end of each 16-bit half.
struct Split {
    U even, odd;
};

LANE_INLINE Split SplitTexels(U t) { return {t & 0x00ff00ffu, t >> 8 & 0x00ff00ffu}; }

#if QUORVEX_LANES >= 8
// Eight texel pairs, pairs 0, 1, 4, 5 in a and 2, 3, 6, 7 in b, split into the halves of their
// first texels (even, odd) and of their second: a byte shuffle turns each 128 bits of two pairs
// into those halves, which then unpack into lane order.
LANE_INLINE void SplitEightPairs(__m256i a, __m256i b, __m256i (&halves)[4]) {
    constexpr char z = char(0x80);  // a zero byte
    const __m256i even = _mm256_setr_epi8(0, z, 2, z, 8, z, 10, z, 4, z, 6, z, 12, z, 14, z, 0, z, 2, z, 8, z, 10, z, 4,
                                          z, 6, z, 12, z, 14, z);
    const __m256i odd = _mm256_setr_epi8(1, z, 3, z, 9, z, 11, z, 5, z, 7, z, 13, z, 15, z, 1, z, 3, z, 9, z, 11, z, 5,
                                         z, 7, z, 13, z, 15, z);
    const __m256i ae = _mm256_shuffle_epi8(a, even), be = _mm256_shuffle_epi8(b, even);
    const __m256i ao = _mm256_shuffle_epi8(a, odd), bo = _mm256_shuffle_epi8(b, odd);
    halves[0] = _mm256_unpacklo_epi64(ae, be);
    halves[1] = _mm256_unpacklo_epi64(ao, bo);
    halves[2] = _mm256_unpackhi_epi64(ae, be);
    halves[3] = _mm256_unpackhi_epi64(ao, bo);
}

// Pairs first.. first + 7, loaded one by one: here that is faster than the gather instructions
// (on Zen 4 and on Zen 5 alike).
template <typename Pair>
LANE_INLINE void SplitEightPairs(Pair pair, int first, __m256i (&halves)[4]) {
    SplitEightPairs(_mm256_set_epi64x(pair(first + 5), pair(first + 4), pair(first + 1), pair(first)),
                    _mm256_set_epi64x(pair(first + 7), pair(first + 6), pair(first + 3), pair(first + 2)), halves);
}
#endif

// Texel pairs, pair(i) for lane i (its texels at index and index + 1), split: the first texels
// in left, the second in right.
template <typename Pair>
LANE_INLINE void SplitPairs(Pair pair, Split& left, Split& right) {
#if QUORVEX_LANES == 16
    __m256i low[4], high[4];
    SplitEightPairs(pair, 0, low);
    SplitEightPairs(pair, 8, high);
    auto join = [&](int n) {
        const __m256i parts[2] = {low[n], high[n]};  // the intrinsics for this warn in GCC 12
        return LoadVector<U>(parts);
    };
    left = {join(0), join(1)};
    right = {join(2), join(3)};
#elif QUORVEX_LANES == 8
    __m256i halves[4];
    SplitEightPairs(pair, 0, halves);
    left = {(U)halves[0], (U)halves[1]};
    right = {(U)halves[2], (U)halves[3]};
#else
    // As SplitEightPairs does, in 128 bits.
    constexpr char z = char(0x80);
    const __m128i a = _mm_set_epi64x(pair(1), pair(0)), b = _mm_set_epi64x(pair(3), pair(2));
    const __m128i even = _mm_setr_epi8(0, z, 2, z, 8, z, 10, z, 4, z, 6, z, 12, z, 14, z);
    const __m128i odd = _mm_setr_epi8(1, z, 3, z, 9, z, 11, z, 5, z, 7, z, 13, z, 15, z);
    const __m128i ae = _mm_shuffle_epi8(a, even), be = _mm_shuffle_epi8(b, even);
    const __m128i ao = _mm_shuffle_epi8(a, odd), bo = _mm_shuffle_epi8(b, odd);
    left = {(U)_mm_unpacklo_epi64(ae, be), (U)_mm_unpacklo_epi64(ao, bo)};
    right = {(U)_mm_unpackhi_epi64(ae, be), (U)_mm_unpackhi_epi64(ao, bo)};
#endif
}

LANE_INLINE long long LoadPair(const uint32_t* at) {
    long long p;
    __builtin_memcpy(&p, at, sizeof p);
    return p;
}

// The texels at index and index + 1 of every lane, split.
LANE_INLINE void GatherPairs(const uint32_t* base, U index, Split& left, Split& right) {
    SplitPairs([&](int i) { return LoadPair(base + index[i]); }, left, right);
}

// A set of lanes both as a mask (every bit of its lanes set) and as bits, so that each width
// takes the form its instructions read.
struct LaneSet {
    I mask;
    Bits bits;
};

// Reads and writes only the lanes of the set.
LANE_INLINE F LoadLanes(const float* p, LaneSet lanes) {
#if QUORVEX_LANES == 16
    return (F)_mm512_maskz_loadu_ps(__mmask16(lanes.bits), p);
#elif QUORVEX_LANES == 8
    return (F)_mm256_maskload_ps(p, (__m256i)lanes.mask);
#else
    F r = F{};
    for (int i = 0; i < N; ++i)
        if (lanes.bits >> i & 1) r[i] = p[i];
    return r;
#endif
}

LANE_INLINE void StoreLanes(float* p, LaneSet lanes, F v) {
#if QUORVEX_LANES == 16
    _mm512_mask_storeu_ps(p, __mmask16(lanes.bits), (__m512)v);
#elif QUORVEX_LANES == 8
    _mm256_maskstore_ps(p, (__m256i)lanes.mask, (__m256)v);
#else
    for (int i = 0; i < N; ++i)
        if (lanes.bits >> i & 1) p[i] = v[i];
#endif
}

// Appends the keys of the lanes whose bit is set to list, packed; returns how many. Up to N
// keys past them may be overwritten.
LANE_INLINE int AppendLanes(uint32_t* list, U keys, Bits bits) {
#if QUORVEX_LANES == 16
    U packed = (U)_mm512_maskz_compress_epi32(__mmask16(bits), (__m512i)keys);
    __builtin_memcpy(list, &packed, sizeof packed);
#elif QUORVEX_LANES == 8
    // For each set of lanes, the lanes in order, a byte each.
    static constexpr auto kOrder = [] {
        struct Table {
            uint64_t order[256];
        } table{};
        for (uint32_t bits = 0; bits < 256; ++bits) {
            uint64_t order = 0, n = 0;
            for (uint64_t lane = 0; lane < 8; ++lane)
                if (bits >> lane & 1) order |= lane << (8 * n++);
            table.order[bits] = order;
        }
        return table;
    }();
    __m256i index = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(kOrder.order[bits])));
    U packed = (U)_mm256_permutevar8x32_epi32((__m256i)keys, index);
    __builtin_memcpy(list, &packed, sizeof packed);
#else
    for (Bits b = bits; b != 0; b &= b - 1) *list++ = keys[__builtin_ctz(b)];
#endif
    return __builtin_popcount(bits);
}

// v with its lanes moved up by n (0 <= n < N): lane i takes lane i - n, the top ones wrapping
// round to the bottom.
LANE_INLINE U RotateUp(U v, int n) {
    const I from = (Iota() - n) & (N - 1);
#if QUORVEX_LANES == 16
    return (U)_mm512_maskz_permutexvar_epi32(0xffff, (__m512i)from, (__m512i)v);  // the unmasked form warns in GCC 12
#elif QUORVEX_LANES == 8
    return (U)_mm256_permutevar8x32_epi32((__m256i)v, (__m256i)from);
#elif defined(__SSSE3__)
    return (U)_mm_shuffle_epi8((__m128i)v, (__m128i)(U(from) * 0x04040404u + 0x03020100u));  // a lane's 4 bytes
#else
    U r;
    for (int i = 0; i < N; ++i) r[i] = v[from[i]];
    return r;
#endif
}

// Depths of a run of N pixels. A run wholly inside the box is read whole and written back
// whole (its pixels belong to this box's caller alone); one that is not touches its lanes only.
LANE_INLINE F LoadDepths(const float* p, LaneSet lanes, bool whole) {
#if QUORVEX_LANES != 16
    if (whole) {
        F v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
#endif
    (void)whole;
    return LoadLanes(p, lanes);
}

LANE_INLINE void StoreDepths(float* p, LaneSet lanes, bool whole, F v) {
#if QUORVEX_LANES != 16
    if (whole) {
        F old;
        __builtin_memcpy(&old, p, sizeof old);
        F merged = lanes.mask ? v : old;
        __builtin_memcpy(p, &merged, sizeof merged);
        return;
    }
#endif
    (void)whole;
    StoreLanes(p, lanes, v);
}

// Depths of a run of two rows of N / 2 pixels, its lanes only: those of the first row from
// first, of the second from second.
LANE_INLINE F LoadTwoRows(const float* first, const float* second, LaneSet lanes) {
#if QUORVEX_LANES == 16
    __m256 low = _mm256_maskz_loadu_ps(__mmask8(lanes.bits), first),
           high = _mm256_maskz_loadu_ps(__mmask8(lanes.bits >> 8), second);
    return (F)_mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
#elif QUORVEX_LANES == 8
    const __m256i mask = (__m256i)lanes.mask;
    __m128 low = _mm_maskload_ps(first, _mm256_castsi256_si128(mask));
    __m128 high = _mm_maskload_ps(second, _mm256_extracti128_si256(mask, 1));
    return (F)_mm256_set_m128(high, low);
#else
    F r = F{};
    for (int i = 0; i < N; ++i)
        if (lanes.bits >> i & 1) r[i] = (i < N / 2 ? first : second - N / 2)[i];
    return r;
#endif
}

LANE_INLINE void StoreTwoRows(float* first, float* second, LaneSet lanes, F v) {
#if QUORVEX_LANES == 16
    _mm256_mask_storeu_ps(first, __mmask8(lanes.bits), _mm512_maskz_extractf32x8_ps(0xff, (__m512)v, 0));
    _mm256_mask_storeu_ps(second, __mmask8(lanes.bits >> 8), _mm512_maskz_extractf32x8_ps(0xff, (__m512)v, 1));
#elif QUORVEX_LANES == 8
    const __m256i mask = (__m256i)lanes.mask;
    _mm_maskstore_ps(first, _mm256_castsi256_si128(mask), _mm256_castps256_ps128((__m256)v));
    _mm_maskstore_ps(second, _mm256_extracti128_si256(mask, 1), _mm256_extractf128_ps((__m256)v, 1));
#else
    for (int i = 0; i < N; ++i)
        if (lanes.bits >> i & 1) (i < N / 2 ? first : second - N / 2)[i] = v[i];
#endif
}

// The rounding high half of 16-bit products: (a * b + 0x4000) >> 15.
LANE_INLINE H MulHighRound(H a, H b) {
#if QUORVEX_LANES == 16
    return (H)_mm512_mulhrs_epi16((__m512i)a, (__m512i)b);
#elif QUORVEX_LANES == 8
    return (H)_mm256_mulhrs_epi16((__m256i)a, (__m256i)b);
#else
    return (H)_mm_mulhrs_epi16((__m128i)a, (__m128i)b);
#endif
}

// Writes the first `lanes` values to base[offsets]; narrower widths write every lane, so the
// lanes past them must hold values that may be written (a repeat of one of the first).
LANE_INLINE void ScatterFirst(uint32_t* base, U offsets, int lanes, U values) {
#if QUORVEX_LANES == 16
    _mm512_mask_i32scatter_epi32(base, __mmask16((1u << lanes) - 1), (__m512i)offsets, (__m512i)values, 4);
#else
    (void)lanes;
    for (int i = 0; i < N; ++i) base[offsets[i]] = values[i];
#endif
}

#endif  // __SSE2__

}  // namespace

}  // namespace host::raster::QUORVEX_LANE_NAMESPACE
