// The set-up stage: a draw's triangles of snapped corners rejected and set up in lanes, the rest
// one by one, into edge functions and attribute planes.
#pragma once
#include <cstdint>
#include <vector>

#include "host/raster/fetch_stage.h"
#include "host/raster/setup_lanes.h"
#include "host/raster/triangle_setup.h"

namespace host::raster {

// The lane set-up of the shading tier, chosen once; null where the tier has none.
CornerSetup ChosenCornerSetup();

// Sets up count (at most kSetupBatch) triangles of the fetched draw from first on, in lanes where
// the tier has them, appending what may cover pixels of its clip.
void SetupBatch(const QueuedDraw& d, uint32_t first, uint32_t count, CornerSetup lanes,
                std::vector<SetupTriangle>& out);

}  // namespace host::raster
