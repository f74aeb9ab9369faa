// A tier's lane code, built by its file (with that instruction set's flags) after defining
// QUORVEX_TIER (the namespace), QUORVEX_TIER_LANES and, for a fragment kernel half as wide that
// takes a triangle's last few fragments, QUORVEX_TIER_HALF_LANES; the tier's table is
// QUORVEX_TIER::kTable.
#define QUORVEX_JOIN2(a, b) a##b
#define QUORVEX_JOIN(a, b) QUORVEX_JOIN2(a, b)

#if defined(QUORVEX_TIER_HALF_LANES)
#define QUORVEX_LANES QUORVEX_TIER_HALF_LANES
#define QUORVEX_LANE_NAMESPACE QUORVEX_JOIN(QUORVEX_TIER, _half)
#define QUORVEX_LANE_HALF
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#undef QUORVEX_LANE_HALF
#define QUORVEX_HALF_NAMESPACE QUORVEX_JOIN(QUORVEX_TIER, _half)
#endif

#define QUORVEX_LANES QUORVEX_TIER_LANES
#define QUORVEX_LANE_NAMESPACE QUORVEX_TIER
#include "host/raster/lanes.h"  // first: the kernels below are written in it

#include "host/raster/lane_kernel.h"
#include "host/raster/setup_lane_kernel.h"
#include "host/raster/tier_table.h"

namespace host::raster::QUORVEX_TIER {
using Program = PixelPipeline::Program;
static_assert(int(Program::Generic) == 0 && int(Program::NormalMapped) == 1 && int(Program::Plain) == 2);
extern const TierTable kTable = {SetupCorners,
                                 {ShadeTrianglesLanes<Program::Generic>, ShadeTrianglesLanes<Program::NormalMapped>,
                                  ShadeTrianglesLanes<Program::Plain>},
                                 FlushLanes};
}
