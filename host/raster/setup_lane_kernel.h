// The lane set-up of setup_lanes.h, built once per instruction set by tier_build.h, which
// includes lanes.h first. Every decision is exact integer arithmetic and every plane is
// computed with the scalar set-up's operations in its order, so every build gives what
// SetupSnapped gives.
#include "host/raster/setup_lanes.h"

namespace host::raster::QUORVEX_LANE_NAMESPACE {

namespace {

static_assert(kCullLanes % N == 0);

// Up to this extent in sub-pixels (64 pixels), twice the area and the edge values at pixel
// centres inside the triangle's box fit 32 bits. Wider triangles, few and mostly drawn, go to
// the scalar set-up undecided.
constexpr int32_t kExactExtent = 1 << 14;
constexpr int32_t kHalf = int32_t(kSubPixel / 2), kOne = int32_t(kSubPixel);

// Products in unsigned lanes, which wrap where signed ones would overflow: lanes beyond
// kExactExtent compute garbage that nothing reads.
LANE_INLINE I Cross(I ax, I ay, I bx, I by) { return I(U(ax) * U(by) - U(bx) * U(ay)); }

// First and last pixel whose centre (p + 1/2) lies in lo..hi sub-pixels.
LANE_INLINE I FirstCentre(I lo) { return (lo - kHalf + (kOne - 1)) >> kSubPixelBits; }
LANE_INLINE I LastCentre(I hi) { return (hi - kHalf) >> kSubPixelBits; }

// The pixels of each lane's box (of at most kCoverageBox pixels each way) inside the clockwise
// triangle, with the top-left rule: SetupTriangle::coverage in two halves. Only lanes of `lanes`
// count; the box's positions are stepped through as far as their widest and tallest box.
LANE_INLINE void CoverPixels(const I (&x)[3], const I (&y)[3], I minX, I minY, I width, I height, Bits lanes, U& low,
                             U& high) {
    static_assert(kCoverageBox == 8, "a row of the box is a byte of the mask");
    I row[3], stepX[3], stepY[3];
    const U cx = U(minX) * uint32_t(kOne) + uint32_t(kHalf), cy = U(minY) * uint32_t(kOne) + uint32_t(kHalf);
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const I a = y[i] - y[j], b = x[j] - x[i];
        const I topLeft = ((a == 0) & (b > 0)) | (a > 0);
        const I bias = ~topLeft;  // -1 off a top or left edge: a centre on the edge is out there
        row[i] = I(U(a) * (cx - U(x[i])) + U(b) * (cy - U(y[i])) + U(bias));
        stepX[i] = I(U(a) << kSubPixelBits);
        stepY[i] = I(U(b) << kSubPixelBits);
    }
    int32_t columns = 0, rows = 0;
    for (Bits bits = lanes; bits != 0; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        columns = width[k] > columns ? width[k] : columns;
        rows = height[k] > rows ? height[k] : rows;
    }
    const U inRow = ((U{} + 1u) << U(width)) - 1u;
    low = high = U{};
    for (int32_t r = 0; r < rows; ++r) {
        I e[3] = {row[0], row[1], row[2]};
        U bits = U{};
        for (int32_t c = 0; c < columns; ++c) {
            bits |= U((e[0] | e[1] | e[2]) >= 0) & (1u << c);
            for (int i = 0; i < 3; ++i) e[i] += stepX[i];
        }
        bits &= inRow & U(I{} + r < height);
        if (r < 4)
            low |= bits << (8 * r);
        else
            high |= bits << (8 * (r - 4));
        for (int i = 0; i < 3; ++i) row[i] += stepY[i];
    }
}

// What the lanes worked out for the triangles they keep, lane by lane: the box of pixel
// centres, the edges, the corners' offsets from the first (in pixels), the inverse of twice
// the area and the first pixel centre's offset from the first corner.
struct Decided {
    int32_t minX[N], minY[N], maxX[N], maxY[N];
    int64_t edge[3][3][N];  // edge, then step x, step y, offset
    float x10[N], y10[N], x20[N], y20[N], invDet[N], rx[N], ry[N];
    uint32_t v1[N], v2[N];                     // which corners give the second and third vertex
    uint32_t coverageLow[N], coverageHigh[N];  // SetupTriangle::coverage
};

typedef uint64_t L __attribute__((vector_size(8 * N)));

// The planes a register of attributes at a time (no more than eight: the attributes are 13),
// the last register overlapping the one before.
constexpr int kPlaneWidth = N < 8 ? N : 8;
typedef float P __attribute__((vector_size(4 * kPlaneWidth)));

LANE_INLINE void Planes(const float* a0, const float* a1, const float* a2, float x10, float y10, float x20, float y20,
                        float invDet, float rx, float ry, float* value, float* ddx, float* ddy) {
    for (int k = 0;; k += kPlaneWidth) {
        const int at = k + kPlaneWidth > kAttributes ? kAttributes - kPlaneWidth : k;
        const P c0 = LoadVector<P>(a0 + at);
        const P a10 = LoadVector<P>(a1 + at) - c0, a20 = LoadVector<P>(a2 + at) - c0;
        const P dx = (a10 * y20 - a20 * y10) * invDet;
        const P dy = (a20 * x10 - a10 * x20) * invDet;
        StoreVector(ddx + at, dx);
        StoreVector(ddy + at, dy);
        StoreVector(value + at, c0 + dx * rx + dy * ry);
        if (at + kPlaneWidth >= kAttributes) break;
    }
}

// The triangle of lane k, as the scalar set-up writes it.
LANE_INLINE void SetUp(const Decided& d, int k, const ScreenVertex* const (&v)[3], std::vector<SetupTriangle>& out) {
    SetupTriangle& t = out.emplace_back();
    t.minX = d.minX[k];
    t.minY = d.minY[k];
    t.maxX = d.maxX[k];
    t.maxY = d.maxY[k];
    for (int e = 0; e < 3; ++e) t.edges[e] = {d.edge[e][0][k], d.edge[e][1][k], d.edge[e][2][k]};
    t.coverage = d.coverageLow[k] | uint64_t(d.coverageHigh[k]) << 32;
    Planes(v[0]->attr, v[d.v1[k]]->attr, v[d.v2[k]]->attr, d.x10[k], d.y10[k], d.x20[k], d.y20[k], d.invDet[k], d.rx[k],
           d.ry[k], t.value, t.ddx, t.ddy);
    t.constants = ConstantsOf(t);
}

// The scalar set-up's steps after its cull, in lanes: lanes it would not reach compute values
// that nothing reads (unsigned, so that they wrap).
LANE_INLINE void Decide(const I (&x)[3], const I (&y)[3], I minX, I minY, I maxX, I maxY, I area, I counterClockwise,
                        Decided& d) {
    StoreVector(d.minX, minX);
    StoreVector(d.minY, minY);
    StoreVector(d.maxX, maxX);
    StoreVector(d.maxY, maxY);
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        // E(p) = (xj - xi) * (py - yi) - (yj - yi) * (px - xi), positive inside a clockwise triangle.
        const I a = y[i] - y[j], b = x[j] - x[i];
        // Top-left rule: pixels exactly on a top or left edge belong to the triangle, on others not.
        const I topLeft = ((a == 0) & (b > 0)) | (a > 0);
        const L la = L(__builtin_convertvector(a, Q2)), lb = L(__builtin_convertvector(b, Q2));
        const L xi = L(__builtin_convertvector(x[i], Q2)), yi = L(__builtin_convertvector(y[i], Q2));
        const L c = (L{} - la * xi - lb * yi) + la * uint64_t(kHalf) + lb * uint64_t(kHalf) +
                    L(__builtin_convertvector(~topLeft, Q2));
        // Copied, not handed to a function: vectors wider than the registers change the ABI.
        const L stepX = la << kSubPixelBits, stepY = lb << kSubPixelBits;
        __builtin_memcpy(d.edge[i][0], &stepX, sizeof stepX);
        __builtin_memcpy(d.edge[i][1], &stepY, sizeof stepY);
        __builtin_memcpy(d.edge[i][2], &c, sizeof c);
    }
    // Single precision: the differences of sub-pixel positions are exact, the determinant is
    // rounded once.
    constexpr float kPixel = 1.0f / float(kSubPixel);
    StoreVector(d.x10, ToFloat(x[1] - x[0]) * kPixel);
    StoreVector(d.y10, ToFloat(y[1] - y[0]) * kPixel);
    StoreVector(d.x20, ToFloat(x[2] - x[0]) * kPixel);
    StoreVector(d.y20, ToFloat(y[2] - y[0]) * kPixel);
    StoreVector(d.invDet, float(kSubPixel * kSubPixel) / ToFloat(Select(counterClockwise, I{} - area, area)));
    StoreVector(d.rx, ToFloat(I(U(minX) * uint32_t(kOne) + uint32_t(kHalf) - U(x[0]))) * kPixel);
    StoreVector(d.ry, ToFloat(I(U(minY) * uint32_t(kOne) + uint32_t(kHalf) - U(y[0]))) * kPixel);
    StoreVector(d.v1, U(Select(counterClockwise, I{} + 2, I{} + 1)));
    StoreVector(d.v2, U(Select(counterClockwise, I{} + 1, I{} + 2)));
}

// The lanes of N triangles, from lane `first` of the corners on.
void SetupGroup(const CornerLanes& c, int first, Bits lanes, Cull cull, const ClipRect& clip,
                std::vector<SetupTriangle>& out) {
    const I x0 = LoadVector<I>(c.x[0] + first), y0 = LoadVector<I>(c.y[0] + first);
    const I x1 = LoadVector<I>(c.x[1] + first), y1 = LoadVector<I>(c.y[1] + first);
    const I x2 = LoadVector<I>(c.x[2] + first), y2 = LoadVector<I>(c.y[2] + first);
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
    const Bits kept = lanes & ~MaskBits(outside | (exact & dropped));
    // Small boxes take their pixels here, and are left out when they cover none.
    const Bits covering = kept & MaskBits(exact & (maxX - minX < kCoverageBox) & (maxY - minY < kCoverageBox));
    U low = U{}, high = U{};
    if (covering != 0) {
        CoverPixels(x, y, minX, minY, maxX - minX + 1, maxY - minY + 1, covering, low, high);
        low &= U(BitsMask(covering));
        high &= U(BitsMask(covering));
    }
    const Bits keep = kept & ~(covering & MaskBits((low | high) == 0));
    if (keep == 0) return;
    const Bits decided = MaskBits(exact);
    Decided d;
    Decide(x, y, minX, minY, maxX, maxY, area, counterClockwise, d);
    StoreVector(d.coverageLow, low);
    StoreVector(d.coverageHigh, high);
    for (Bits bits = keep; bits != 0; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        const uint32_t(&n)[3] = c.vertex[first + k];
        const ScreenVertex* const v[3] = {c.vertices + n[0], c.vertices + n[1], c.vertices + n[2]};
        if (decided >> k & 1) {
            SetUp(d, k, v, out);
        } else {
            const int32_t cx[3] = {c.x[0][first + k], c.x[1][first + k], c.x[2][first + k]};
            const int32_t cy[3] = {c.y[0][first + k], c.y[1][first + k], c.y[2][first + k]};
            SetupSnapped(v, cx, cy, cull, clip, out);
        }
    }
}

}  // namespace

void SetupCorners(const CornerLanes& c, uint32_t lanes, Cull cull, const ClipRect& clip,
                  std::vector<SetupTriangle>& out) {
    for (int first = 0; first < kCullLanes; first += N)
        if (const Bits group = lanes >> first & kAllLanes) SetupGroup(c, first, group, cull, clip, out);
}

}  // namespace host::raster::QUORVEX_LANE_NAMESPACE
