// What the demo's summary line says of the software rasterizer.
#include <string>

#include "host/raster/settings.h"
#include "host/raster/simd_tier.h"
#include "host/raster/warp3d_host.h"

std::string host::SoftRasterizerDescription() {
    const unsigned threads = raster::ThreadCountSetting();
    return std::string(raster::SimdTierName(raster::ShadingSimdTier())) + ", " + std::to_string(threads) +
           (threads == 1 ? " thread" : " threads");
}
