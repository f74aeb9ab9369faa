// Setting up triangles of snapped corners in lanes: most triangles of a dense mesh face away, or
// lie between pixel centres, and the lanes reject them on their corners' positions alone,
// several at a time, before anything else of them is read; the kept ones are packed into full
// lanes, which take their boxes, orientations, coverage and edges, and their attribute planes
// a register of attributes at a time. Each lane gives exactly what the scalar set-up gives for
// its triangle.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/triangle_setup.h"
#include "host/raster/vertex_fetch.h"

namespace host::raster {

// Triangles the lanes take at a time, at most.
constexpr uint32_t kSetupBatch = 64;

// Where a draw's triangles find their corners: corner c of the draw is vertex indices[c] - base,
// or vertex c without indices.
struct DrawCorners {
    const uint32_t* indices;
    uint32_t base;
    const SnappedPosition* positions;
    const ScreenVertex* vertices;
};

// Appends, in order, what SetupSnapped gives for each of count (at most kSetupBatch) triangles
// from first on whose corners all snapped, and what SetupTriangles gives for the others. clip
// must lie inside the sub-pixel range.
using CornerSetup = void (*)(const DrawCorners& draw, uint32_t first, uint32_t count, Cull cull, const ClipRect& clip,
                             std::vector<SetupTriangle>& out);

}  // namespace host::raster
