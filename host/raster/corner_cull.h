// Rejecting the triangles whose set-up gives nothing, eight at a time: most triangles of a
// dense mesh face away, or lie between pixel centres, and the scalar set-up of each such one
// costs about as much as shading a few pixels. The lanes decide on the snapped corners alone,
// exactly as SetupSnapped would, so that only the triangles they keep reach it.
#pragma once
#include <cstdint>

#include "host/raster/simd_tier.h"
#include "host/raster/triangle_setup.h"

namespace host::raster {

constexpr int kCullLanes = 8;

// The sub-pixel corners of up to kCullLanes triangles, corner by corner, triangle by lane.
struct CornerLanes {
    int32_t x[3][kCullLanes], y[3][kCullLanes];
};

// Bit i clear: SetupSnapped gives nothing for triangle i (culled, no area, outside clip, or a
// small one that covers no pixel centre). Bit i set: it may give something. The corners must
// lie inside the guard band, clip inside the sub-pixel range.
using CornerCull = uint32_t (*)(const CornerLanes& corners, Cull cull, const ClipRect& clip);

// Null for the scalar tier, which sets up every triangle on its own.
CornerCull CornerCullFor(SimdTier tier);

}  // namespace host::raster
