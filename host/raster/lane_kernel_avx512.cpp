// The fragment kernel on 16 lanes with AVX-512, and the 8-lane one it hands a triangle's last
// few fragments to.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx512_half
#define QUORVEX_LANE_HALF
#include "host/raster/lane_kernel.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#undef QUORVEX_LANE_HALF

#define QUORVEX_LANES 16
#define QUORVEX_LANE_NAMESPACE avx512
#define QUORVEX_HALF_NAMESPACE avx512_half
#include "host/raster/lane_kernel.h"
#endif
