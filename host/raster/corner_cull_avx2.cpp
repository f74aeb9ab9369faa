// The lane cull with AVX2: eight triangles a register.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_CULL_NAMESPACE avx2
#define QUORVEX_CULL_WIDTH 8
#include "host/raster/corner_cull_lanes.h"
#endif
