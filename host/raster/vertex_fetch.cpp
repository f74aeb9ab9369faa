#include "host/raster/vertex_fetch.h"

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

}  // namespace

ScreenVertex FetchVertex(const uint8_t* record, const uint8_t* colorRecord, bool perspective) {
    ScreenVertex v;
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
    return v;
}

FetchedVertex FetchSnapped(const uint8_t* record, bool perspective) {
    FetchedVertex f;
    f.screen = FetchVertex(record, record, perspective);
    // Any non-finite value makes the sum non-finite.
    float sum = f.screen.x * 0.0f + f.screen.y * 0.0f;
    for (float a : f.screen.attr) sum += a * 0.0f;
    f.snapped = sum == 0.0f && InsideGuardBand(f.screen.x, f.screen.y);
    f.x = f.snapped ? static_cast<int32_t>(std::lrint(f.screen.x * float(kSubPixel))) : 0;
    f.y = f.snapped ? static_cast<int32_t>(std::lrint(f.screen.y * float(kSubPixel))) : 0;
    return f;
}

}  // namespace host::raster
