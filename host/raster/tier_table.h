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
    // Covers and depth-tests the pixels of rows ys..ye, columns xs..xe (inside the triangle's
    // box) of a pipeline whose `lanes` is set, and queues them in the batch (shading the batch
    // when it fills), or with the generic combiner shades them. Depths of the pixel box's
    // columns up to boxEnd (exclusive) may be read and written back unchanged. One for each
    // program, in the order of PixelPipeline::Program.
    void (*triangle[3])(const SetupTriangle& triangle, const TriangleConstants& constants,
                        const PixelPipeline& pipeline, const RenderTarget& target, int32_t xs, int32_t xe, int32_t ys,
                        int32_t ye, int32_t boxEnd, FragmentBatch& batch);
    // Shades what the batch holds, in order, and empties it.
    void (*flush)(const PixelPipeline& pipeline, const RenderTarget& target, FragmentBatch& batch);
};

// Null for the scalar tier.
const TierTable* TierTableFor(SimdTier tier);

}  // namespace host::raster
