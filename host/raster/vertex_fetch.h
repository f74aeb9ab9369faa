// Reading the vertex records (laid out in platform/warp3d.h) into screen-linear attributes, once per
// vertex and draw.
#pragma once
#include <cstdint>

#include "host/raster/triangle_setup.h"

namespace host::raster {

// A vertex's sub-pixel position, meaningful when snapped: every value of the vertex finite and
// the position inside the guard band. Kept apart from the vertex's attributes, so that the
// triangles rejected on their corners alone read these few bytes and no more.
struct SnappedPosition {
    int32_t x, y;
    bool snapped;
};

// Converts one record, once for every triangle that shares it. With perspective correction the
// attributes are multiplied by tex0 w, the perspective weight.
void FetchSnapped(const uint8_t* record, bool perspective, ScreenVertex& screen, SnappedPosition& position);
// FetchSnapped of count records one after another, stride bytes apart.
void FetchSnappedRun(const uint8_t* records, uint32_t stride, uint32_t count, bool perspective, ScreenVertex* screen,
                     SnappedPosition* positions);

}  // namespace host::raster
