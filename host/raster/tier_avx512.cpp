// The tier of AVX-512: set-up and fragments on 16 lanes, a triangle's last few fragments on 8.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_TIER avx512
#define QUORVEX_TIER_LANES 16
#define QUORVEX_TIER_HALF_LANES 8
#include "host/raster/tier_build.h"
#endif
