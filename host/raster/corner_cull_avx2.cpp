// The lane set-up with AVX2: eight triangles a register.
#if defined(QUORVEX_LANE_TIERS)

#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx2
#include "host/raster/lanes.h"
#include "host/raster/corner_cull_lanes.h"
#endif
