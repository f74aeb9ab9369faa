// The lane set-up of setup_lanes.h, built once per instruction set by tier_build.h, which
// includes lanes.h first. Every decision is exact integer arithmetic and every plane is
// computed with the scalar set-up's operations in its order, so every build gives what
// SetupSnapped gives.
#include "host/raster/setup_lanes.h"

namespace host::raster::QUORVEX_LANE_NAMESPACE {

namespace {

static_assert(kSetupBatch % N == 0);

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
    // Unsigned, so that lanes outside `lanes` wrap where signed ones would overflow.
    U row[3], stepX[3], stepY[3];
    const U cx = U(minX) * uint32_t(kOne) + uint32_t(kHalf), cy = U(minY) * uint32_t(kOne) + uint32_t(kHalf);
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const I a = y[i] - y[j], b = x[j] - x[i];
        const I topLeft = ((a == 0) & (b > 0)) | (a > 0);
        const I bias = ~topLeft;  // -1 off a top or left edge: a centre on the edge is out there
        row[i] = U(a) * (cx - U(x[i])) + U(b) * (cy - U(y[i])) + U(bias);
        stepX[i] = U(a) << kSubPixelBits;
        stepY[i] = U(b) << kSubPixelBits;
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
        U e[3] = {row[0], row[1], row[2]};
        U bits = U{};
        for (int32_t c = 0; c < columns; ++c) {
            bits |= U(I(e[0] | e[1] | e[2]) >= 0) & (1u << c);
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

// The exact products of 32-bit lanes, which the compiler would otherwise multiply as 64-bit
// values of unknown size. Written, not returned: vectors wider than the registers change the ABI.
LANE_INLINE void Product(I a, I b, L& product) {
#if QUORVEX_LANES == 16
    typedef __m512i W;
    auto multiply = [](W x, W y) { return _mm512_maskz_mul_epi32(0xff, x, y); };  // the unmasked form warns in GCC 12
#elif QUORVEX_LANES == 8
    typedef __m256i W;
    auto multiply = [](W x, W y) { return _mm256_mul_epi32(x, y); };
#else
    typedef __m128i W;
    auto multiply = [](W x, W y) { return _mm_mul_epi32(x, y); };
#endif
    const Q2 wa = __builtin_convertvector(a, Q2), wb = __builtin_convertvector(b, Q2);
    W pa[2], pb[2];
    static_assert(sizeof pa == sizeof wa);
    __builtin_memcpy(pa, &wa, sizeof pa);
    __builtin_memcpy(pb, &wb, sizeof pb);
    for (int h = 0; h < 2; ++h) pa[h] = multiply(pa[h], pb[h]);
    __builtin_memcpy(&product, pa, sizeof product);
}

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
        // -a xi - b yi + a / 2 + b / 2 of the scalar set-up, exactly
        L ax, by;
        Product(a, x[i] - kHalf, ax);
        Product(b, y[i] - kHalf, by);
        const L c = L(__builtin_convertvector(~topLeft, Q2)) - (ax + by);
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

// The lanes' triangles (of the draw) and their corners' sub-pixel positions, and the lanes whose
// corners all snapped.
struct Corners {
    U triangle;
    I x[3], y[3];
    Bits snapped;
};

// The vertex of a corner of the draw.
LANE_INLINE uint32_t VertexOf(const DrawCorners& d, uint32_t corner) {
    return d.indices != nullptr ? d.indices[corner] - d.base : corner;
}

// The even and the odd lanes of low, then of high.
LANE_INLINE void Deinterleave(I low, I high, I& even, I& odd) {
#if QUORVEX_LANES == 16
    even = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    odd = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
#elif QUORVEX_LANES == 8
    even = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
    odd = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
#else
    even = __builtin_shufflevector(low, high, 0, 2, 4, 6);
    odd = __builtin_shufflevector(low, high, 1, 3, 5, 7);
#endif
}

// Half the lanes' pairs of 32-bit values, in one register.
typedef uint64_t Pairs __attribute__((vector_size(4 * N)));

// The positions of the corners of triangles first.. of lanes 0..lanes-1 (later lanes read the
// last one's), read one by one, x and y in one load: the gather instructions were measured
// slower here (the benchmark's demo frame by a tenth on Zen 4).
template <bool Indexed, bool Full>
LANE_INLINE Bits LoadPositions(const DrawCorners& d, uint32_t first, int lanes, Pairs (&xy)[3][2]) {
    static_assert(offsetof(SnappedPosition, y) == offsetof(SnappedPosition, x) + 4);
    const uint32_t* const indices = d.indices;
    // Where index 0 would be: the base taken off once, not for every corner.
    const uintptr_t zero = uintptr_t(d.positions) - uintptr_t(Indexed ? d.base : 0) * sizeof(SnappedPosition);
    Bits snapped = 0;
    for (int k = 0; k < N; ++k) {
        const uint32_t corner = (first + uint32_t(Full || k < lanes ? k : lanes - 1)) * 3;
        bool all = true;
        for (int i = 0; i < 3; ++i) {
            const uint32_t n = Indexed ? indices[corner + i] : corner + i;
            const SnappedPosition& p = *reinterpret_cast<const SnappedPosition*>(zero + n * sizeof(SnappedPosition));
            uint64_t pair;
            __builtin_memcpy(&pair, &p.x, sizeof pair);
            xy[i][k / (N / 2)][k % (N / 2)] = pair;
            all &= p.snapped;
        }
        snapped |= Bits(all) << k;
    }
    return snapped;
}

LANE_INLINE Corners LoadCorners(const DrawCorners& d, uint32_t first, int lanes) {
    Pairs xy[3][2] = {};  // lanes 0..N/2-1 and the rest, x in each value's low half
    Corners c;
    if (lanes == N)
        c.snapped = d.indices != nullptr ? LoadPositions<true, true>(d, first, lanes, xy)
                                         : LoadPositions<false, true>(d, first, lanes, xy);
    else
        c.snapped = d.indices != nullptr ? LoadPositions<true, false>(d, first, lanes, xy)
                                         : LoadPositions<false, false>(d, first, lanes, xy);
    c.triangle = U(Iota() + int32_t(first));
    for (int i = 0; i < 3; ++i) {
        Deinterleave(I(xy[i][0]), I(xy[i][1]), c.x[i], c.y[i]);
    }
    return c;
}

// What the corners alone decide: the box of pixel centres inside the clip, twice the signed
// area, and the lanes the scalar set-up leaves out on them.
struct Judged {
    I minX, minY, maxX, maxY, area, exact;
    Bits rejected;  // meaningful for the snapped lanes only
};

LANE_INLINE Judged Judge(const Corners& c, Cull cull, const ClipRect& clip) {
    const I loX = Min(c.x[0], Min(c.x[1], c.x[2])), hiX = Max(c.x[0], Max(c.x[1], c.x[2]));
    const I loY = Min(c.y[0], Min(c.y[1], c.y[2])), hiY = Max(c.y[0], Max(c.y[1], c.y[2]));
    Judged j;
    j.minX = Max(I{} + clip.x0, FirstCentre(loX));
    j.maxX = Min(I{} + (clip.x1 - 1), LastCentre(hiX));
    j.minY = Max(I{} + clip.y0, FirstCentre(loY));
    j.maxY = Min(I{} + (clip.y1 - 1), LastCentre(hiY));
    const I outside = (j.minX > j.maxX) | (j.minY > j.maxY);
    j.exact = (hiX - loX <= kExactExtent) & (hiY - loY <= kExactExtent);
    j.area = Cross(c.x[1] - c.x[0], c.y[1] - c.y[0], c.x[2] - c.x[0], c.y[2] - c.y[0]);
    I dropped = j.area == 0;
    if (cull == Cull::Clockwise) dropped |= j.area > 0;
    if (cull == Cull::CounterClockwise) dropped |= j.area < 0;
    j.rejected = MaskBits(outside | (j.exact & dropped));
    return j;
}

// The kept triangles of a batch, packed in order: a triangle's corners per lane.
struct Kept {
    static constexpr int kFields = 8;  // triangle, x, y, whether all snapped
    uint32_t field[kFields][kSetupBatch + N];
    int count = 0;

    LANE_INLINE void Append(const Corners& c, Bits bits) {
        const U values[kFields] = {c.triangle, U(c.x[0]), U(c.x[1]), U(c.x[2]),
                                   U(c.y[0]),  U(c.y[1]), U(c.y[2]), U(BitsMask(c.snapped))};
        int added = 0;
        for (int f = 0; f < kFields; ++f) added = AppendLanes(field[f] + count, values[f], bits);
        count += added;
    }
    // Lanes past the last kept triangle: triangles of no area, whatever was there before.
    LANE_INLINE void ClearTail() {
        for (int f = 0; f < kFields; ++f) StoreVector(field[f] + count, U{});
    }
    LANE_INLINE Corners Load(int first) const {
        Corners c;
        c.triangle = LoadVector<U>(field[0] + first);
        for (int i = 0; i < 3; ++i) {
            c.x[i] = LoadVector<I>(field[1 + i] + first);
            c.y[i] = LoadVector<I>(field[4 + i] + first);
        }
        c.snapped = MaskBits(LoadVector<I>(field[7] + first));
        return c;
    }
};

// The full set-up of a triangle whose corners did not all snap.
__attribute__((noinline)) void SetupUnsnapped(const DrawCorners& d, const uint32_t (&n)[3], Cull cull,
                                              const ClipRect& clip, std::vector<SetupTriangle>& out) {
    SetupTriangles(d.vertices[n[0]], d.vertices[n[1]], d.vertices[n[2]], cull, clip, out);
}

// The lanes of N kept triangles of the batch from `first` on.
void SetupGroup(const DrawCorners& dc, const Kept& batch, int first, Bits lanes, Cull cull, const ClipRect& clip,
                std::vector<SetupTriangle>& out) {
    const Corners c = batch.Load(first);
    const Judged j = Judge(c, cull, clip);
    const I counterClockwise = j.area < 0;
    // Counter-clockwise corners are set up in clockwise order, as the scalar set-up does.
    const I x[3] = {c.x[0], Select(counterClockwise, c.x[2], c.x[1]), Select(counterClockwise, c.x[1], c.x[2])};
    const I y[3] = {c.y[0], Select(counterClockwise, c.y[2], c.y[1]), Select(counterClockwise, c.y[1], c.y[2])};
    const Bits snapped = lanes & c.snapped;
    const Bits kept = snapped & ~j.rejected;
    // Small boxes take their pixels here, and are left out when they cover none.
    const Bits covering =
        kept & MaskBits(j.exact & (j.maxX - j.minX < kCoverageBox) & (j.maxY - j.minY < kCoverageBox));
    U low = U{}, high = U{};
    if (covering != 0) {
        CoverPixels(x, y, j.minX, j.minY, j.maxX - j.minX + 1, j.maxY - j.minY + 1, covering, low, high);
        low &= U(BitsMask(covering));
        high &= U(BitsMask(covering));
    }
    const Bits keep = kept & ~(covering & MaskBits((low | high) == 0));
    const Bits full = lanes & ~snapped;
    if ((keep | full) == 0) return;
    const Bits decided = MaskBits(j.exact);
    Decided d;
    Decide(x, y, j.minX, j.minY, j.maxX, j.maxY, j.area, counterClockwise, d);
    StoreVector(d.coverageLow, low);
    StoreVector(d.coverageHigh, high);
    for (Bits bits = keep | full; bits != 0; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        const uint32_t corner = c.triangle[k] * 3;
        const uint32_t n[3] = {VertexOf(dc, corner), VertexOf(dc, corner + 1), VertexOf(dc, corner + 2)};
        if (full >> k & 1) {
            SetupUnsnapped(dc, n, cull, clip, out);
            continue;
        }
        const ScreenVertex* const v[3] = {dc.vertices + n[0], dc.vertices + n[1], dc.vertices + n[2]};
        if (decided >> k & 1) {
            SetUp(d, k, v, out);
        } else {
            const int32_t cx[3] = {c.x[0][k], c.x[1][k], c.x[2][k]};
            const int32_t cy[3] = {c.y[0][k], c.y[1][k], c.y[2][k]};
            SetupSnapped(v, cx, cy, cull, clip, out);
        }
    }
}

}  // namespace

void SetupCorners(const DrawCorners& d, uint32_t first, uint32_t count, Cull cull, const ClipRect& clip,
                  std::vector<SetupTriangle>& out) {
    // First the corners' positions alone, N triangles at a time; the kept ones packed.
    Kept kept;
    for (uint32_t t = 0; t < count; t += N) {
        const int lanes = count - t >= N ? N : int(count - t);
        const Corners c = LoadCorners(d, first + t, lanes);
        kept.Append(c, (lanes == N ? kAllLanes : (1u << lanes) - 1) & ~(c.snapped & Judge(c, cull, clip).rejected));
    }
    kept.ClearTail();
    for (int k = 0; k < kept.count; k += N)
        SetupGroup(d, kept, k, kept.count - k >= N ? kAllLanes : (1u << (kept.count - k)) - 1, cull, clip, out);
}

}  // namespace host::raster::QUORVEX_LANE_NAMESPACE
