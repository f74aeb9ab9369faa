// The fragment kernel on 8 lanes, built with the avx2 instruction set.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 8
#define QUORVEX_LANE_NAMESPACE avx2
#include "host/raster/lane_kernel.h"
#endif
