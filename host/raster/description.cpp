/*
 * Joins the shading tier's name and the thread count setting into one phrase, with "thread"
 * singular for a count of 1.
 */
#include "host/raster/description.h"

#include "host/raster/settings.h"
#include "host/raster/simd_tier.h"

namespace host::raster {

std::string Description() {
    const unsigned threads = ThreadCountSetting();
    return std::string(SimdTierName(ShadingSimdTier())) + ", " + std::to_string(threads) +
           (threads == 1 ? " thread" : " threads");
}

}  // namespace host::raster
