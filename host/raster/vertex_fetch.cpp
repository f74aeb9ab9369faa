#include "host/raster/vertex_fetch.h"

#include <cstring>

#include "platform/warp3d.h"

// Four values at a time: the colours are read, weighted and judged as one vector each.
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE fetch_lanes
#include "host/raster/lanes.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE

namespace host::raster {

namespace {

using F4 = fetch_lanes::F;
using I4 = fetch_lanes::I;

float ReadFloat(const uint8_t* record, uint32_t offset) {
    float value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

F4 Read4(const uint8_t* record, uint32_t offset) { return fetch_lanes::LoadVector<F4>(record + offset); }

// The lanes holding an infinity or a NaN: there, and only there, v - v is a NaN.
I4 NotFinite(F4 v) { return (v - v) != 0; }

// Converts a record into v and tells whether every value of v is finite. The values are
// written once, in pieces no wider than they are read back in.
bool Convert(const uint8_t* record, bool perspective, ScreenVertex& v) {
    const float w = perspective ? ReadFloat(record, W3D_DRAWVERTEX_TEX0 + 8) : 1.0f;
    const F4 position = {ReadFloat(record, W3D_DRAWVERTEX_XYZ), ReadFloat(record, W3D_DRAWVERTEX_XYZ + 4),
                         ReadFloat(record, W3D_DRAWVERTEX_XYZ + 8), w};
    const F4 coords = F4{ReadFloat(record, W3D_DRAWVERTEX_TEX0), ReadFloat(record, W3D_DRAWVERTEX_TEX0 + 4),
                         ReadFloat(record, W3D_DRAWVERTEX_TEX1), ReadFloat(record, W3D_DRAWVERTEX_TEX1 + 4)} *
                      w;
    const F4 diffuse = Read4(record, W3D_DRAWVERTEX_COLOR0) * w;
    const F4 specular = Read4(record, W3D_DRAWVERTEX_COLOR1) * w;  // its alpha is not kept
    v.x = position[0];
    v.y = position[1];
    v.attr[kAttrZ] = position[2];
    v.attr[kAttrW] = w;
    static_assert(kAttrV1 == kAttrU0 + 3 && kAttrSpecular == kAttrDiffuse + 4);
    std::memcpy(&v.attr[kAttrU0], &coords, sizeof coords);
    std::memcpy(&v.attr[kAttrDiffuse], &diffuse, sizeof diffuse);
    std::memcpy(&v.attr[kAttrSpecular], &specular, 3 * sizeof(float));
    const I4 bad = NotFinite(position) | NotFinite(coords) | NotFinite(diffuse) | (NotFinite(specular) & I4{-1, -1, -1, 0});
    return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
}

// Rounded to the nearest sub-pixel, ties to even (as lrint in the default rounding mode):
// inside the guard band, v and the sum below are exact doubles up to the rounding wanted.
int32_t SubPixel(float v) {
    constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int32_t>((double(v) * double(kSubPixel) + kRound) - kRound);
}

// Inlined into the run's loop, where most vertices are fetched.
LANE_INLINE void Fetch(const uint8_t* record, bool perspective, ScreenVertex& screen, SnappedPosition& position) {
    const bool finite = Convert(record, perspective, screen);
    const bool snapped = finite && InsideGuardBand(screen.x, screen.y);
    position.x = snapped ? SubPixel(screen.x) : 0;
    position.y = snapped ? SubPixel(screen.y) : 0;
    position.snapped = snapped;
}

}  // namespace

void FetchSnapped(const uint8_t* record, bool perspective, ScreenVertex& screen, SnappedPosition& position) {
    Fetch(record, perspective, screen, position);
}

void FetchSnappedRun(const uint8_t* records, uint32_t stride, uint32_t count, bool perspective, ScreenVertex* screen,
                     SnappedPosition* positions) {
    for (uint32_t n = 0; n < count; ++n) Fetch(records + size_t(n) * stride, perspective, screen[n], positions[n]);
}

}  // namespace host::raster
