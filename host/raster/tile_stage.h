// The tile stage: one tile task of a scene drawn straight into the bitmap and the depth buffer,
// its fills first, then its triangles in submission order through the box shader (coverage,
// depth, shading, write).
#pragma once
#include <vector>

#include "host/raster/fetch_stage.h"
#include "host/raster/scene.h"

namespace host::raster {

// draw: the scene's draw, null when it has none.
void DrawTileTask(const Scene& scene, const std::vector<Fill>& fills, const QueuedDraw* draw, const TileTask& task);

}  // namespace host::raster
