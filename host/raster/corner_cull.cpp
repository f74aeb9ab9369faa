/*
 * Includes the shared lane code with 4 lanes a register where SSE2 is there, and chooses the
 * set-up function for a SIMD tier, null when there is no lane version.
 */
#include "host/raster/corner_cull.h"

#if defined(__SSE2__)

#define QUORVEX_LANES 4
#define QUORVEX_LANE_NAMESPACE baseline
#include "host/raster/lanes.h"
#include "host/raster/corner_cull_lanes.h"
#undef QUORVEX_LANES
#undef QUORVEX_LANE_NAMESPACE
#endif

namespace host::raster {

#if defined(QUORVEX_LANE_TIERS)
namespace avx2 {
void SetupCorners(const CornerLanes&, uint32_t, Cull, const ClipRect&, std::vector<SetupTriangle>&);
}
namespace avx512 {
void SetupCorners(const CornerLanes&, uint32_t, Cull, const ClipRect&, std::vector<SetupTriangle>&);
}
#endif

CornerSetup CornerSetupFor(SimdTier tier) {
    if (tier == SimdTier::Scalar) return nullptr;
#if defined(QUORVEX_LANE_TIERS)
    if (tier == SimdTier::Avx512) return avx512::SetupCorners;
    if (tier == SimdTier::Avx2) return avx2::SetupCorners;
#endif
#if defined(__SSE2__)
    // The wider tiers end up here too when QUORVEX_LANE_TIERS is not defined.
    return baseline::SetupCorners;
#else
    return nullptr;
#endif
}

}  // namespace host::raster
