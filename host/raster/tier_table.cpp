/*
 * Picks the table of lane kernels for a tier; the tables are defined in the tiers' own namespaces,
 * and without QUORVEX_LANE_TIERS the answer is null for every tier.
 */
#include "host/raster/tier_table.h"

namespace host::raster {

#if defined(QUORVEX_LANE_TIERS)
namespace sse4 {
extern const TierTable kTable;
}
namespace avx2 {
extern const TierTable kTable;
}
namespace avx512 {
extern const TierTable kTable;
}
#endif

const TierTable* TierTableFor(SimdTier tier) {
#if defined(QUORVEX_LANE_TIERS)
    switch (tier) {
        case SimdTier::Sse4: return &sse4::kTable;
        case SimdTier::Avx2: return &avx2::kTable;
        case SimdTier::Avx512: return &avx512::kTable;
        default: break;
    }
#else
    (void)tier;
#endif
    return nullptr;
}

}  // namespace host::raster
