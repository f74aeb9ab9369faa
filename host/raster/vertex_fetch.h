// Reading the vertex records (laid out in platform/warp3d.h) into screen-linear attributes, once per
// vertex and draw.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/triangle_setup.h"

namespace host::raster {

// Position and depth from record, colours from colorRecord (the first vertex when flat shading).
// With perspective correction the attributes are multiplied by tex0 w, the perspective weight.
ScreenVertex FetchVertex(const uint8_t* record, const uint8_t* colorRecord, bool perspective);

// A vertex as the triangles that share it read it: converted once, snapped once.
struct FetchedVertex {
    ScreenVertex screen;
    int32_t x, y;  // sub-pixel position, meaningful when snapped
    bool snapped;  // every value finite and the position inside the guard band
};

// Converts one record.
FetchedVertex FetchSnapped(const uint8_t* record, bool perspective);

}  // namespace host::raster
