// The fragment kernel on 16 lanes, built with the avx512 instruction set.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 16
#define QUORVEX_LANE_NAMESPACE avx512
#include "host/raster/lane_kernel.h"
#endif
