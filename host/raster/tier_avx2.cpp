// The tier of AVX2: set-up and fragments on 8 lanes, a triangle's last few fragments on 4.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_TIER avx2
#define QUORVEX_TIER_LANES 8
#define QUORVEX_TIER_HALF_LANES 4
#include "host/raster/tier_build.h"
#endif
