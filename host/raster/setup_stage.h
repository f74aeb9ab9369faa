// The set-up stage: a draw's triangles, rejected in lanes on their snapped corners where that
// tells, and the rest set up into edge functions and attribute planes.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/corner_cull.h"
#include "host/raster/fetch_stage.h"
#include "host/raster/triangle_setup.h"

namespace host::raster {

// The lane cull of the shading tier, chosen once.
CornerCull ChosenCornerCull();

// Sets up count (at most kCullLanes) triangles of the fetched draw from first on, appending what
// may cover pixels of its clip.
void SetupBatch(const QueuedDraw& d, uint32_t first, uint32_t count, CornerCull cull, std::vector<SetupTriangle>& out);

}  // namespace host::raster
