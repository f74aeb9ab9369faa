// The lane set-up with AVX-512: sixteen triangles a register.
#if defined(QUORVEX_LANE_TIERS)

#define QUORVEX_LANES 16
#define QUORVEX_LANE_NAMESPACE avx512
#include "host/raster/lanes.h"
#include "host/raster/corner_cull_lanes.h"
#endif
