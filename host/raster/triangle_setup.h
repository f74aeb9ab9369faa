// Triangle set-up: culling, guard-band clipping, fixed-point edge functions with a top-left
// rule, and the screen-space planes of the attributes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::raster {

// Attributes that vary linearly in screen space: depth, the perspective weight w, and the
// texture coordinates and colours multiplied by w (or by 1 without perspective correction).
enum Attribute : int {
    kAttrZ,
    kAttrW,
    kAttrU0,
    kAttrV0,
    kAttrU1,
    kAttrV1,
    kAttrDiffuse,  // r g b a
    kAttrSpecular = kAttrDiffuse + 4,  // r g b
    kAttributes = kAttrSpecular + 3,
};

struct ScreenVertex {
    float x, y;  // pixels, y down
    float attr[kAttributes];
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct ClipRect {
    int32_t x0, y0, x1, y1;
};

constexpr int kSubPixelBits = 8;
constexpr int64_t kSubPixel = int64_t(1) << kSubPixelBits;

// A pixel (px, py) is covered when every edge value stepX * px + stepY * py + offset is >= 0.
struct Edge {
    int64_t stepX, stepY, offset;
};

// What is the same over a triangle's pixels, worked out once in its set-up rather than in
// every tile it reaches.
struct TriangleConstants {
    bool sharedCoords;  // both units' coordinates are the same bits
    // The diffuse alpha plane is the w plane (alpha 1 at every corner): its alpha is 1, where
    // w * (1 / w) would round to 0.99999994 at some pixels and make an opaque pixel blend.
    bool unitAlpha;
};

// Boxes of at most this many pixels each way have their covered pixels set up as a mask.
constexpr int32_t kCoverageBox = 8;

struct SetupTriangle {
    SetupTriangle() {}  // left unset: the set-up writes every field in place
    Edge edges[3];
    int32_t minX, minY, maxX, maxY;  // covered pixels lie in this box (inclusive), inside the clip
    // attribute = value + ddx * (px - minX) + ddy * (py - minY) at the centre of pixel (px, py)
    float value[kAttributes], ddx[kAttributes], ddy[kAttributes];
    TriangleConstants constants;  // of the planes above
    // In a box of at most kCoverageBox pixels each way, bit kCoverageBox * (py - minY) + (px -
    // minX) for each covered pixel (px, py): the small triangles of a dense mesh are binned and
    // covered by it. 0 for larger boxes (a triangle of a small box that covers no pixel is left
    // out).
    uint64_t coverage;
};
static_assert(sizeof(SetupTriangle) == 256, "four cache lines, read by every tile of the triangle");

// Set up long before it is drawn, a triangle is rarely still in cache. Internal linkage: the
// lane tiers' files, built with wider instruction sets, use it too.
static inline void PrefetchTriangle(const SetupTriangle& t) {
    const char* bytes = reinterpret_cast<const char*>(&t);
    for (size_t offset = 0; offset < sizeof t; offset += 64) __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof t - 1);
}

// How many triangles of a tile's list are asked for ahead of the one drawn.
constexpr uint32_t kPrefetchAhead = 4;

// Whether count attributes from a and from b have the same planes, bit for bit (NaN alike too:
// the same bits give the same texels). One value at a time: the planes were just stored, in
// pieces that a wider load would straddle, which stalls it until they are written.
inline bool SamePlanes(const float* plane, int a, int b, int count) {
    bool same = true;
    for (int k = 0; k < count; ++k) {
        uint32_t x, y;
        __builtin_memcpy(&x, plane + a + k, sizeof x);
        __builtin_memcpy(&y, plane + b + k, sizeof y);
        same &= x == y;
    }
    return same;
}

// The constants of a triangle whose planes are set up.
inline TriangleConstants ConstantsOf(const SetupTriangle& t) {
    auto same = [&](int a, int b, int count) -> bool {
        // All three compared, without branches between them.
        return (int(SamePlanes(t.value, a, b, count)) & int(SamePlanes(t.ddx, a, b, count)) &
                int(SamePlanes(t.ddy, a, b, count))) != 0;
    };
    return {same(kAttrU0, kAttrU1, 2), same(kAttrDiffuse + 3, kAttrW, 1)};
}

// Whether the box is small enough for a coverage mask.
inline bool CoverageBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    return maxX - minX < kCoverageBox && maxY - minY < kCoverageBox;
}

enum class Cull { None, Clockwise, CounterClockwise };  // winding as seen on the y-down screen

// Whether a triangle with these screen positions is culled, or has no area, or no finite one.
bool Dropped(float ax, float ay, float bx, float by, float cx, float cy, Cull cull);

// Beyond this many pixels a triangle is clipped first, so fixed-point products stay in 64 bits.
constexpr float kGuardBand = 32768.0f;

// Whether a position is near enough to the screen for its sub-pixel coordinates to fit 32 bits
// and its edge products 64 bits.
inline bool InsideGuardBand(float x, float y) {
    return (x < 0 ? -x : x) <= kGuardBand && (y < 0 ? -y : y) <= kGuardBand;
}

// Appends the pieces of the triangle that may cover pixels of clip (none when it is culled,
// degenerate, outside, or has a non-finite value).
void SetupTriangles(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull,
                    const ClipRect& clip, std::vector<SetupTriangle>& out);

// The same for a triangle of finite vertices inside the guard band, already snapped to sub-pixel
// x, y: culled by its snapped area, and left out when no pixel centre of clip lies inside it.
void SetupSnapped(const ScreenVertex* const v[3], const int32_t x[3], const int32_t y[3], Cull cull,
                  const ClipRect& clip, std::vector<SetupTriangle>& out);

}  // namespace host::raster
