// The fragment kernels of each instruction set: lane_kernel.h built once per set, with that
// set's compiler flags, in a namespace of its own.
#pragma once
#include <cstdint>

#include "host/raster/pixel_pipeline.h"

namespace host::raster {

// Shades the covered pixels of rows ys..ye, columns xs..xe (inside the triangle's box) of a
// pipeline whose `lanes` is set. Depths of the pixel box's columns up to boxEnd (exclusive) may
// be read and written back unchanged.
using LaneKernel = void (*)(const SetupTriangle& triangle, const PixelPipeline& pipeline, const RenderTarget& target,
                            int32_t xs, int32_t xe, int32_t ys, int32_t ye, int32_t boxEnd);

// Null for the scalar tier.
LaneKernel LaneKernelFor(SimdTier tier);

}  // namespace host::raster
