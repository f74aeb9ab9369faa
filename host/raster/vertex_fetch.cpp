#include "host/raster/vertex_fetch.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/warp3d.h"

namespace host::raster {

namespace {

float ReadFloat(const uint8_t* record, uint32_t offset) {
    float value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Writes straight into v: a vertex built elsewhere and copied in wholesale would be read back
// in wider pieces than it was written, which stalls.
inline __attribute__((always_inline)) void Convert(const uint8_t* record, const uint8_t* colorRecord, bool perspective,
                                                   ScreenVertex& v) {
    v.x = ReadFloat(record, W3D_DRAWVERTEX_XYZ);
    v.y = ReadFloat(record, W3D_DRAWVERTEX_XYZ + 4);
    float w = perspective ? ReadFloat(record, W3D_DRAWVERTEX_TEX0 + 8) : 1.0f;
    v.attr[kAttrZ] = ReadFloat(record, W3D_DRAWVERTEX_XYZ + 8);
    v.attr[kAttrW] = w;
    v.attr[kAttrU0] = ReadFloat(record, W3D_DRAWVERTEX_TEX0) * w;
    v.attr[kAttrV0] = ReadFloat(record, W3D_DRAWVERTEX_TEX0 + 4) * w;
    v.attr[kAttrU1] = ReadFloat(record, W3D_DRAWVERTEX_TEX1) * w;
    v.attr[kAttrV1] = ReadFloat(record, W3D_DRAWVERTEX_TEX1 + 4) * w;
    for (int c = 0; c < 4; ++c) v.attr[kAttrDiffuse + c] = ReadFloat(colorRecord, W3D_DRAWVERTEX_COLOR0 + 4 * c) * w;
    for (int c = 0; c < 3; ++c) v.attr[kAttrSpecular + c] = ReadFloat(colorRecord, W3D_DRAWVERTEX_COLOR1 + 4 * c) * w;
}

// An exponent of all ones: an infinity or a NaN.
bool NotFinite(float value) { return (~std::bit_cast<uint32_t>(value) & 0x7f800000u) == 0; }

// Rounded to the nearest sub-pixel, ties to even (as lrint in the default rounding mode):
// inside the guard band, v and the sum below are exact doubles up to the rounding wanted.
int32_t SubPixel(float v) {
    constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int32_t>((double(v) * double(kSubPixel) + kRound) - kRound);
}

}  // namespace

ScreenVertex FetchVertex(const uint8_t* record, const uint8_t* colorRecord, bool perspective) {
    ScreenVertex v;
    Convert(record, colorRecord, perspective, v);
    return v;
}

void FetchSnapped(const uint8_t* record, bool perspective, ScreenVertex& screen, SnappedPosition& position) {
    Convert(record, record, perspective, screen);
    bool finite = !NotFinite(screen.x) && !NotFinite(screen.y);
    for (float a : screen.attr) finite &= !NotFinite(a);
    const bool snapped = finite && InsideGuardBand(screen.x, screen.y);
    position.x = snapped ? SubPixel(screen.x) : 0;
    position.y = snapped ? SubPixel(screen.y) : 0;
    position.snapped = snapped;
}

}  // namespace host::raster
