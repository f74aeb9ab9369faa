// Setting up triangles of snapped corners in lanes: most triangles of a dense mesh face away, or
// lie between pixel centres, and the lanes reject them on their corners alone, several at a
// time; the kept ones take their boxes, orientations and edges from the same lanes, and their
// attribute planes a register of attributes at a time. Each lane gives exactly what
// SetupSnapped gives for its triangle.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/triangle_setup.h"

namespace host::raster {

constexpr int kCullLanes = 16;

// The sub-pixel corners of up to kCullLanes triangles, corner by corner, triangle by lane, and
// the vertices their attributes are read from.
struct CornerLanes {
    int32_t x[3][kCullLanes], y[3][kCullLanes];
    const ScreenVertex* vertices;
    uint32_t vertex[kCullLanes][3];  // in vertices
};

// Appends, in lane order, what SetupSnapped gives for the triangle of each lane whose bit is
// set in lanes. The corners must lie inside the guard band, clip inside the sub-pixel range.
using CornerSetup = void (*)(const CornerLanes& corners, uint32_t lanes, Cull cull, const ClipRect& clip,
                             std::vector<SetupTriangle>& out);

}  // namespace host::raster
