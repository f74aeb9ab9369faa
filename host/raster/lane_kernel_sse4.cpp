// The fragment kernel on 4 lanes with SSE4.1.
#if defined(QUORVEX_LANE_TIERS)
#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE sse4
#include "host/raster/lane_kernel.h"
#endif
