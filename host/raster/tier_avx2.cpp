// The tier of AVX2: set-up and fragments on 8 lanes, and the 4-lane fragment
// kernel that the 8-lane one hands a triangle's last few fragments to.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE avx2_half
#define QUORVEX_LANE_HALF
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#undef QUORVEX_LANE_HALF

#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx2
#define QUORVEX_HALF_NAMESPACE avx2_half
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#include "host/raster/setup_lane_kernel.h"
#include "host/raster/tier_table.h"

namespace host::raster::avx2 {
extern const TierTable kTable = {SetupCorners, ShadeLanes, FlushLanes};
}
#endif
