/*
 * Turns a SIMD tier into a pair of function pointers, so the instruction set is picked at run time
 * while each kernel is compiled separately.
 */
#include "host/raster/lane_kernels.h"

namespace host::raster {

#if defined(QUORVEX_LANE_TIERS)
// A parameter list that differs from a kernel's definition declares another overload, which fails
// only at link time. kKernel has static storage, so its address stays valid for the whole run.
#define QUORVEX_DECLARE_KERNEL(space)                                                                          \
    namespace space {                                                                                          \
    void ShadeLanes(const SetupTriangle&, const TriangleConstants&, const PixelPipeline&, const RenderTarget&, \
                    int32_t, int32_t, int32_t, int32_t, int32_t, FragmentBatch&);                              \
    void FlushLanes(const PixelPipeline&, const RenderTarget&, FragmentBatch&);                                \
    constexpr LaneKernel kKernel{ShadeLanes, FlushLanes};                                                      \
    }
QUORVEX_DECLARE_KERNEL(sse4)
QUORVEX_DECLARE_KERNEL(avx2)
QUORVEX_DECLARE_KERNEL(avx512)
#undef QUORVEX_DECLARE_KERNEL
#endif

const LaneKernel* LaneKernelFor(SimdTier tier) {
#if defined(QUORVEX_LANE_TIERS)
    switch (tier) {
        case SimdTier::Sse4: return &sse4::kKernel;
        case SimdTier::Avx2: return &avx2::kKernel;
        case SimdTier::Avx512: return &avx512::kKernel;
        default: break;
    }
#else
    (void)tier;
#endif
    // Without QUORVEX_LANE_TIERS every tier ends here, so callers must handle null beyond the
    // scalar case.
    return nullptr;
}

}  // namespace host::raster
