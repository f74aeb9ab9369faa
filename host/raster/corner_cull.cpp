/*
 * Builds the four-lane cull and picks one by processor tier: none for scalar, the eight-lane one
 * from Avx2 up where lane tiers are built, the four-lane one otherwise.
 */
#include "host/raster/corner_cull.h"

#define QUORVEX_CULL_NAMESPACE baseline
#define QUORVEX_CULL_WIDTH 4
#include "host/raster/corner_cull_lanes.h"
#undef QUORVEX_CULL_NAMESPACE
#undef QUORVEX_CULL_WIDTH

namespace host::raster {

#if defined(QUORVEX_LANE_TIERS)
namespace avx2 {
uint32_t CullCorners(const CornerLanes& corners, Cull cull, const ClipRect& clip);
}
#endif

CornerCull CornerCullFor(SimdTier tier) {
    if (tier == SimdTier::Scalar) return nullptr;
#if defined(QUORVEX_LANE_TIERS)
    if (tier >= SimdTier::Avx2) return avx2::CullCorners;
#endif
    return baseline::CullCorners;
}

}  // namespace host::raster
