// The lane cull of corner_cull.h, built once per instruction set by the file that includes it
// after defining QUORVEX_CULL_NAMESPACE and QUORVEX_CULL_WIDTH (lanes a register: 4 with the
// baseline's 128-bit registers, 8 with AVX2's 256). Every decision is exact integer
// arithmetic, so every build decides alike, and as the scalar set-up does.
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/raster/corner_cull.h"

namespace host::raster::QUORVEX_CULL_NAMESPACE {

namespace {

constexpr int N = QUORVEX_CULL_WIDTH;
static_assert(kCullLanes % N == 0);
typedef int32_t I __attribute__((vector_size(4 * N)));
typedef uint32_t U __attribute__((vector_size(4 * N)));

// Up to this extent in sub-pixels (64 pixels), twice the area and the edge values at pixel
// centres inside the triangle's box fit 32 bits. Wider triangles, few and mostly drawn, go to
// the scalar set-up undecided.
constexpr int32_t kExactExtent = 1 << 14;
constexpr int32_t kHalf = int32_t(kSubPixel / 2), kOne = int32_t(kSubPixel);

inline I Load(const int32_t* p) {
    I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline I Select(I mask, I a, I b) { return (a & mask) | (b & ~mask); }
inline I Min(I a, I b) { return Select(a < b, a, b); }
inline I Max(I a, I b) { return Select(a > b, a, b); }

inline uint32_t Bits(I mask) {
#if QUORVEX_CULL_WIDTH == 8 && defined(__AVX2__)
    return uint32_t(_mm256_movemask_ps(__m256(mask)));
#elif QUORVEX_CULL_WIDTH == 4 && defined(__SSE2__)
    return uint32_t(_mm_movemask_ps(__m128(mask)));
#else
    uint32_t bits = 0;
    for (int i = 0; i < N; ++i) bits |= uint32_t(mask[i] & 1) << i;
    return bits;
#endif
}

// Products in unsigned lanes, which wrap where signed ones would overflow: lanes beyond
// kExactExtent compute garbage that nothing reads.
inline I Cross(I ax, I ay, I bx, I by) { return I(U(ax) * U(by) - U(bx) * U(ay)); }

// First and last pixel whose centre (p + 1/2) lies in lo..hi sub-pixels.
inline I FirstCentre(I lo) { return (lo - kHalf + (kOne - 1)) >> kSubPixelBits; }
inline I LastCentre(I hi) { return (hi - kHalf) >> kSubPixelBits; }

// Whether one of the (at most 2 x 2) centres of the box lies inside the clockwise triangle,
// with the top-left rule.
inline I CoversACentre(const I (&x)[3], const I (&y)[3], I minX, I minY, I maxX, I maxY) {
    const U cx0 = U(minX) * uint32_t(kOne) + uint32_t(kHalf), cx1 = cx0 + uint32_t(kOne);
    const U cy0 = U(minY) * uint32_t(kOne) + uint32_t(kHalf), cy1 = cy0 + uint32_t(kOne);
    I in00 = I{} - 1, in10 = minX < maxX, in01 = minY < maxY, in11 = in10 & in01;
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const I a = y[i] - y[j], b = x[j] - x[i];
        const I topLeft = ((a == 0) & (b > 0)) | (a > 0);
        const I bias = ~topLeft;  // -1 off a top or left edge: a centre on the edge is out there
        const U ua = U(a), ub = U(b);
        const U ex0 = ua * (cx0 - U(x[i])), ex1 = ua * (cx1 - U(x[i]));
        const U ey0 = ub * (cy0 - U(y[i])) + U(bias), ey1 = ub * (cy1 - U(y[i])) + U(bias);
        in00 &= I(ex0 + ey0) >= 0;
        in10 &= I(ex1 + ey0) >= 0;
        in01 &= I(ex0 + ey1) >= 0;
        in11 &= I(ex1 + ey1) >= 0;
    }
    return in00 | in10 | in01 | in11;
}

// The lanes of N triangles, from lane `first` of the corners on.
uint32_t CullGroup(const CornerLanes& c, int first, Cull cull, const ClipRect& clip) {
    const I x0 = Load(c.x[0] + first), y0 = Load(c.y[0] + first);
    const I x1 = Load(c.x[1] + first), y1 = Load(c.y[1] + first);
    const I x2 = Load(c.x[2] + first), y2 = Load(c.y[2] + first);
    const I loX = Min(x0, Min(x1, x2)), hiX = Max(x0, Max(x1, x2));
    const I loY = Min(y0, Min(y1, y2)), hiY = Max(y0, Max(y1, y2));
    const I minX = Max(I{} + clip.x0, FirstCentre(loX)), maxX = Min(I{} + (clip.x1 - 1), LastCentre(hiX));
    const I minY = Max(I{} + clip.y0, FirstCentre(loY)), maxY = Min(I{} + (clip.y1 - 1), LastCentre(hiY));
    const I outside = (minX > maxX) | (minY > maxY);

    const I exact = (hiX - loX <= kExactExtent) & (hiY - loY <= kExactExtent);
    const I area = Cross(x1 - x0, y1 - y0, x2 - x0, y2 - y0);
    const I clockwise = area > 0, counterClockwise = area < 0;
    I dropped = ~(clockwise | counterClockwise);
    if (cull == Cull::Clockwise) dropped |= clockwise;
    if (cull == Cull::CounterClockwise) dropped |= counterClockwise;
    // Counter-clockwise corners are set up in clockwise order, as the scalar set-up does.
    const I x[3] = {x0, Select(counterClockwise, x2, x1), Select(counterClockwise, x1, x2)};
    const I y[3] = {y0, Select(counterClockwise, y2, y1), Select(counterClockwise, y1, y2)};
    const I small = (maxX - minX < 2) & (maxY - minY < 2);
    dropped |= small & ~CoversACentre(x, y, minX, minY, maxX, maxY);
    return (~Bits(outside | (exact & dropped)) & ((1u << N) - 1)) << first;
}

}  // namespace

uint32_t CullCorners(const CornerLanes& c, Cull cull, const ClipRect& clip) {
    uint32_t keep = 0;
    for (int first = 0; first < kCullLanes; first += N) keep |= CullGroup(c, first, cull, clip);
    return keep;
}

}  // namespace host::raster::QUORVEX_CULL_NAMESPACE
