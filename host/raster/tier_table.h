// What the rasterizer runs in lanes, one table per instruction set: each tier's file builds
// lanes.h, the set-up and the fragment kernel with that set's compiler flags, in a namespace
// of its own.
#pragma once
#include <cstdint>

#include "host/raster/fragment_batch.h"
#include "host/raster/pixel_pipeline.h"
#include "host/raster/setup_lanes.h"
#include "host/raster/simd_tier.h"

namespace host::raster {

struct TierTable {
    // Culls and sets up triangles of snapped corners.
    CornerSetup setup;
    // Covers and depth-tests the pixels of triangles[entries[0..count)] in the pixel box [x0,
    // x1) x [y0, y1) (x1, y1 at most 65536) of a pipeline whose `lanes` is set, in order, and
    // queues them in the batch (shading the batch when it fills), or with the generic combiner
    // shades them; asks for the triangles a few ahead. Depths of the box's columns may be read
    // and written back unchanged. One for each program, in the order of PixelPipeline::Program.
    void (*triangles[3])(const SetupTriangle* triangles, const uint32_t* entries, uint32_t count,
                         const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, FragmentBatch& batch);
    // Shades what the batch holds, in order, and empties it.
    void (*flush)(const PixelPipeline& pipeline, const RenderTarget& target, FragmentBatch& batch);
};

// Null for the scalar tier.
const TierTable* TierTableFor(SimdTier tier);

}  // namespace host::raster
