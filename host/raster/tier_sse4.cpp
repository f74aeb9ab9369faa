// The tier of SSE4.1: set-up and fragments on 4 lanes.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_TIER sse4
#define QUORVEX_TIER_LANES 4
#include "host/raster/tier_build.h"
#endif
