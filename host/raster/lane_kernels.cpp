#include "host/raster/lane_kernels.h"

namespace host::raster {

#if defined(QUORVEX_LANE_TIERS)
namespace sse4 {
void ShadeLanes(const SetupTriangle&, const PixelPipeline&, const RenderTarget&, int32_t, int32_t, int32_t, int32_t, int32_t);
}
namespace avx2 {
void ShadeLanes(const SetupTriangle&, const PixelPipeline&, const RenderTarget&, int32_t, int32_t, int32_t, int32_t, int32_t);
}
namespace avx512 {
void ShadeLanes(const SetupTriangle&, const PixelPipeline&, const RenderTarget&, int32_t, int32_t, int32_t, int32_t, int32_t);
}
#endif

LaneKernel LaneKernelFor(SimdTier tier) {
#if defined(QUORVEX_LANE_TIERS)
    switch (tier) {
        case SimdTier::Sse4: return sse4::ShadeLanes;
        case SimdTier::Avx2: return avx2::ShadeLanes;
        case SimdTier::Avx512: return avx512::ShadeLanes;
        default: break;
    }
#else
    (void)tier;
#endif
    return nullptr;
}

}  // namespace host::raster
