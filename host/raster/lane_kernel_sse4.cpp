// The fragment kernel on 4 lanes, built with the sse4 instruction set.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE sse4
#include "host/raster/lane_kernel.h"
#endif
