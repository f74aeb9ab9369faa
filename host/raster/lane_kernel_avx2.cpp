// The fragment kernel on 8 lanes with AVX2, and the 4-lane one it hands a triangle's last few
// fragments to.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE avx2_half
#define QUORVEX_LANE_HALF
#include "host/raster/lane_kernel.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#undef QUORVEX_LANE_HALF

#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx2
#define QUORVEX_HALF_NAMESPACE avx2_half
#include "host/raster/lane_kernel.h"
#endif
