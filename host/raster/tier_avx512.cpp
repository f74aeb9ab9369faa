// The tier of AVX-512: set-up and fragments on 16 lanes, and the 8-lane fragment
// kernel that the 16-lane one hands a triangle's last few fragments to.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx512_half
#define QUORVEX_LANE_HALF
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#undef QUORVEX_LANE_HALF

#define QUORVEX_LANES 16
#define QUORVEX_LANE_NAMESPACE avx512
#define QUORVEX_HALF_NAMESPACE avx512_half
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#include "host/raster/setup_lane_kernel.h"
#include "host/raster/tier_table.h"

namespace host::raster::avx512 {
extern const TierTable kTable = {SetupCorners, ShadeLanes, FlushLanes};
}
#endif
