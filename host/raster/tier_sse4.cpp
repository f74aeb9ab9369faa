// The tier of SSE4.1: set-up and fragments on 4 lanes.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE sse4
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#include "host/raster/setup_lane_kernel.h"
#include "host/raster/tier_table.h"

namespace host::raster::sse4 {
extern const TierTable kTable = {SetupCorners, ShadeLanes, FlushLanes};
}
#endif
