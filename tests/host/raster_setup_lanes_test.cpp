// The fast set-up gives exactly what the scalar one gives: the lane set-up of every tier the
// processor runs gives, byte for byte and in order, the triangles the scalar set-up gives (and
// nothing for those it leaves out), on hostile corners in every cull mode and batches of every
// length, read through indices or not, corners that did not snap among them; and a vertex is
// snapped once as the scalar conversion would snap it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/raster/setup_lanes.h"
#include "host/raster/simd_tier.h"
#include "host/raster/tier_table.h"
#include "host/raster/vertex_fetch.h"
#include "platform/warp3d.h"

namespace {

using namespace host::raster;

constexpr int32_t kPx = int32_t(kSubPixel), kCentre = kPx / 2;
constexpr int32_t kBand = int32_t(kGuardBand) * kPx;  // the guard band in sub-pixels
constexpr int32_t kDecided = 64 * kPx;                // the widest triangles the lanes decide

struct Corners {
    int32_t x[3], y[3];
};

uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }
int32_t Between(uint32_t& state, int32_t lo, int32_t hi) {
    return lo + int32_t((uint64_t(Next(state) >> 4) * uint64_t(hi - lo + 1)) >> 28);
}

// Corners meant to break the lanes: slivers, points, lines, corners and edges exactly on pixel
// centres, boxes at and past the clip's sides, the guard band's limits, triangles just wider
// than the lanes decide, and many small ones of both windings around pixel centres.
std::vector<Corners> HostileCorners() {
    const int32_t c = kCentre, p = kPx;
    std::vector<Corners> table = {
        {{0, 0, 0}, {0, 0, 0}},                                        // a point
        {{c, 3 * p + c, 6 * p + c}, {c, 3 * p + c, 6 * p + c}},        // a line through centres
        {{c, 2 * p + c, c}, {c, c, 2 * p + c}},                        // centres on all three corners
        {{c, 2 * p + c, c}, {c, 2 * p + c, c}},                        // no area, two corners alike
        {{c, c + 1, c}, {c, c, c + 1}},                                // a sub-pixel speck on a centre
        {{c + 1, c + 2, c + 1}, {c + 1, c + 1, c + 2}},                // a speck beside it
        {{0, p, 0}, {0, 0, p}},                                        // a pixel's half, no centre inside
        {{p + c, 2 * p + c, p + c}, {p + c, p + c, 2 * p + c}},        // a centre on its top-left corner
        {{2 * p + c, p + c, 2 * p + c}, {2 * p + c, 2 * p + c, p + c}},  // and on its bottom-right one
        {{0, 60 * p, 0}, {c, c, c + 1}},                               // a sliver along a row of centres
        {{0, 60 * p, 0}, {c - 1, c - 1, c}},                           // just above it
        {{c, c + 1, c}, {0, 0, 60 * p}},                               // a sliver down a column
        {{-5 * p, -p, -3 * p}, {4 * p, 5 * p, 9 * p}},                 // left of the clip
        {{30 * p, 34 * p, 31 * p}, {p, 2 * p, 3 * p}},                 // right of it
        {{-3 * p, 3 * p, 0}, {-2 * p, -2 * p, 2 * p}},                 // across the clip's corner
        {{kDecided - p, 0, 0}, {0, kDecided - p, 0}},                  // as wide as the lanes decide
        {{kDecided + p, 0, 0}, {0, kDecided + p, 0}},                  // wider: left to the scalar set-up
        {{-kBand, kBand, -kBand}, {-kBand, -kBand, kBand}},            // the whole guard band
        {{-kBand, kBand, kBand}, {kBand, -kBand, kBand - 1}},          // a sliver across it
        {{-kBand, -kBand + 2, -kBand}, {c, c, c + 3 * p}},             // far off to the left
        {{kBand, kBand - 1, kBand}, {kBand, kBand, kBand - 1}},        // a speck at its far corner
    };
    // Triangles cut down by the clip to a box of one or two pixels, some far wider than the
    // lanes decide, whose edge values at the box's centres overflow 32 bits.
    for (int32_t size : {kDecided, 255 * p, 2000 * p})
        for (bool flip : {false, true})
            table.push_back({{0, size, 0}, {flip ? size : 0, flip ? size : 0, flip ? 0 : size}});
    table.push_back({{-40 * p, 20 * p + c, -40 * p}, {-40 * p, -40 * p, p}});
    table.push_back({{-40 * kDecided, p + c, -40 * kDecided}, {-40 * kDecided, -40 * kDecided, p + c}});
    uint32_t state = 17;
    for (int n = 0; n < 3000; ++n) {
        Corners t;
        const int32_t size = n % 4 == 0 ? 3 * p : n % 4 == 1 ? p : n % 4 == 2 ? 12 * p : 70 * p;
        const int32_t cx = Between(state, -4 * p, 28 * p), cy = Between(state, -4 * p, 20 * p);
        for (int i = 0; i < 3; ++i) {
            t.x[i] = cx + Between(state, -size, size);
            t.y[i] = cy + Between(state, -size, size);
            // Every third corner snapped onto a pixel centre, or one sub-pixel beside it.
            if (n % 3 == 0) {
                t.x[i] = (t.x[i] & ~(kPx - 1)) + c + (n % 9 == 3 ? 1 : 0);
                t.y[i] = (t.y[i] & ~(kPx - 1)) + c - (n % 9 == 6 ? 1 : 0);
            }
        }
        table.push_back(t);
    }
    return table;
}

// Corners at their sub-pixel positions, with attributes of any magnitude and sign.
std::vector<ScreenVertex> Vertices(const std::vector<Corners>& table) {
    std::vector<ScreenVertex> vertices;
    uint32_t state = 5;
    for (const Corners& t : table)
        for (int i = 0; i < 3; ++i) {
            ScreenVertex v;
            v.x = float(t.x[i]) / float(kSubPixel);
            v.y = float(t.y[i]) / float(kSubPixel);
            for (float& a : v.attr) a = float(int32_t(Next(state))) * 0x1p-24f * (i + 1);
            vertices.push_back(v);
        }
    return vertices;
}

// What the scalar set-up gives: the snapped one for corners that snapped, else the full one.
std::vector<SetupTriangle> Scalar(const Corners& t, const ScreenVertex* v, bool snapped, Cull cull,
                                  const ClipRect& clip) {
    const ScreenVertex* const corners[3] = {&v[0], &v[1], &v[2]};
    std::vector<SetupTriangle> out;
    if (snapped)
        SetupSnapped(corners, t.x, t.y, cull, clip, out);
    else
        SetupTriangles(v[0], v[1], v[2], cull, clip, out);
    return out;
}

// Field by field, bits and all (the padding is nobody's).
bool Same(const SetupTriangle& a, const SetupTriangle& b) {
    for (int e = 0; e < 3; ++e)
        if (a.edges[e].stepX != b.edges[e].stepX || a.edges[e].stepY != b.edges[e].stepY ||
            a.edges[e].offset != b.edges[e].offset)
            return false;
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY && a.coverage == b.coverage &&
           std::memcmp(a.value, b.value, sizeof a.value) == 0 && std::memcmp(a.ddx, b.ddx, sizeof a.ddx) == 0 &&
           std::memcmp(a.ddy, b.ddy, sizeof a.ddy) == 0 && a.constants.sharedCoords == b.constants.sharedCoords &&
           a.constants.unitAlpha == b.constants.unitAlpha;
}

int32_t Extent(const int32_t (&c)[3]) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

TEST(SetupLanes, EveryTierGivesWhatTheScalarSetUpGives) {
    std::vector<Corners> corners = HostileCorners();
    // Both windings of each triangle.
    for (size_t n = 0, size = corners.size(); n < size; ++n) {
        Corners t = corners[n];
        std::swap(t.x[1], t.x[2]);
        std::swap(t.y[1], t.y[2]);
        corners.push_back(t);
    }
    const std::vector<ScreenVertex> vertices = Vertices(corners);
    const ClipRect clips[] = {{0, 0, 24, 16}, {3, 2, 4, 3}, {-7, -5, 1000, 9}};
    // Each corner's position as fetched; a corner of every seventh triangle did not snap (its
    // position then reads 0, 0), which leaves the triangle to the full set-up.
    std::vector<SnappedPosition> positions;
    for (size_t n = 0; n < corners.size(); ++n)
        for (int i = 0; i < 3; ++i) {
            const bool snapped = n % 7 != 3 || size_t(i) != n % 3;
            positions.push_back({snapped ? corners[n].x[i] : 0, snapped ? corners[n].y[i] : 0, snapped});
        }
    // Indices from a base, which every other batch reads its corners through.
    constexpr uint32_t kBase = 1000;
    std::vector<uint32_t> indices(positions.size());
    for (size_t c = 0; c < indices.size(); ++c) indices[c] = uint32_t(c) + kBase;
    uint32_t decided = 0, rejected = 0;
    for (SimdTier tier : {SimdTier::Sse4, SimdTier::Avx2, SimdTier::Avx512}) {
        if (tier > CpuSimdTier()) continue;
        const TierTable* table = TierTableFor(tier);
        ASSERT_NE(table, nullptr) << SimdTierName(tier);
        const CornerSetup setup = table->setup;
        for (Cull mode : {Cull::None, Cull::Clockwise, Cull::CounterClockwise})
            for (const ClipRect& clip : clips)
                // Batches of every length up to the most the lanes take, and the last one short.
                for (uint32_t first = 0, batch = 1; first < corners.size();
                     first += batch, batch = batch % kSetupBatch + 1) {
                    const uint32_t count = std::min<uint32_t>(batch, uint32_t(corners.size()) - first);
                    const bool indexed = batch % 2 == 0;
                    const DrawCorners draw{indexed ? indices.data() : nullptr, indexed ? kBase : 0, positions.data(),
                                           vertices.data()};
                    std::vector<SetupTriangle> expected;
                    for (uint32_t n = first; n < first + count; ++n) {
                        const Corners& t = corners[n];
                        const bool snapped = n % 7 != 3;
                        const std::vector<SetupTriangle> gives = Scalar(t, &vertices[n * 3], snapped, mode, clip);
                        expected.insert(expected.end(), gives.begin(), gives.end());
                        if (snapped && Extent(t.x) <= kDecided && Extent(t.y) <= kDecided) {
                            ++decided;
                            rejected += gives.empty();
                        }
                    }
                    std::vector<SetupTriangle> got;
                    setup(draw, first, count, mode, clip, got);
                    ASSERT_EQ(got.size(), expected.size())
                        << SimdTierName(tier) << " " << count << " triangles from " << first << " (cull " << int(mode)
                        << ", clip " << clip.x0 << "," << clip.y0 << ")";
                    for (size_t n = 0; n < got.size(); ++n)
                        ASSERT_TRUE(Same(got[n], expected[n])) << SimdTierName(tier) << " triangle " << n << " from "
                                                               << first << " (cull " << int(mode) << ")";
                }
    }
    if (CpuSimdTier() >= SimdTier::Sse4) {
        EXPECT_GT(decided, 0u);
        EXPECT_GT(rejected, decided / 4);  // the table is mostly triangles that give nothing
    }
}

// A record at (x, y) whose other values are all v.
std::vector<uint8_t> Record(float x, float y, float v) {
    std::vector<uint8_t> record(W3D_DRAWVERTEX_BYTES);
    for (size_t offset = 0; offset < record.size(); offset += 4) std::memcpy(record.data() + offset, &v, 4);
    std::memcpy(record.data() + W3D_DRAWVERTEX_XYZ, &x, 4);
    std::memcpy(record.data() + W3D_DRAWVERTEX_XYZ + 4, &y, 4);
    return record;
}

TEST(SetupLanes, AVertexSnapsToTheNearestSubPixelTiesToEven) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tie = 0.5f / float(kSubPixel);
    const float positions[] = {0.0f, -0.0f, tie, -tie, 3 * tie, -3 * tie, 1.0f + tie, 12.25f + 5 * tie,
                               0.3f, -0.3f, 1e-40f, -1e-40f, 1919.996f, kGuardBand, -kGuardBand,
                               std::nextafter(kGuardBand, 0.0f), std::nextafter(kGuardBand, inf), -kGuardBand - 1,
                               inf, -inf, nan};
    for (float x : positions)
        for (float y : {0.7f, x}) {
            const std::vector<uint8_t> record = Record(x, y, 0.5f);
            ScreenVertex screen;
            SnappedPosition p;
            FetchSnapped(record.data(), true, screen, p);
            const bool inside = std::fabs(x) <= kGuardBand && std::fabs(y) <= kGuardBand;  // false for NaN
            ASSERT_EQ(p.snapped, inside) << x << "," << y;
            if (!inside) continue;
            EXPECT_EQ(p.x, std::lrint(double(x) * double(kSubPixel))) << x;
            EXPECT_EQ(p.y, std::lrint(double(y) * double(kSubPixel))) << y;
            // Every other value of the record is 0.5, the perspective weight too.
            ScreenVertex expected;
            expected.x = x, expected.y = y;
            for (float& a : expected.attr) a = 0.25f;
            expected.attr[kAttrZ] = expected.attr[kAttrW] = 0.5f;
            EXPECT_EQ(std::memcmp(&screen, &expected, sizeof screen), 0) << x << "," << y;
        }
    // Any value of the record that is not finite leaves the vertex unsnapped.
    for (size_t offset = 8; offset < W3D_DRAWVERTEX_BYTES; offset += 4)
        for (float bad : {inf, -inf, nan}) {
            std::vector<uint8_t> record = Record(3.0f, 4.0f, 0.5f);
            std::memcpy(record.data() + offset, &bad, 4);
            ScreenVertex screen;
            SnappedPosition p;
            FetchSnapped(record.data(), true, screen, p);
            // The padding after z, the specular alpha and the second unit's w are not read.
            const bool read = offset != 12 && !(offset >= 44 && offset < 48) && offset < 68;
            EXPECT_EQ(p.snapped, !read) << "offset " << offset;
        }
}

}  // namespace
