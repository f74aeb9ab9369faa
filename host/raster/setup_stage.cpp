/*
 * Turns a range of a fetched draw's triangles into set-up triangles appended to one list. Smooth
 * draws go whole to the lane function when the caller passes one; flat draws, or a null function,
 * take the scalar loop, which picks the snapped or the full set-up for each triangle.
 */
#include "host/raster/setup_stage.h"

#include "host/raster/simd_tier.h"
#include "host/raster/tier_table.h"

namespace host::raster {

namespace {

// Flat shading: every corner takes the first vertex's colours, under its own weight.
void TakeFirstColours(ScreenVertex (&v)[3]) {
    for (int i = 1; i < 3; ++i) {
        // Attributes are stored times their corner's weight, so the copy is rescaled: with weights
        // 0.5 and 0.25, a stored 0.4 becomes 0.2, and both divide back to 0.8.
        float scale = v[i].attr[kAttrW] / v[0].attr[kAttrW];
        for (int k = kAttrDiffuse; k < kAttrSpecular + 3; ++k) v[i].attr[k] = v[0].attr[k] * scale;
    }
}

}  // namespace

CornerSetup ChosenCornerSetup() {
    static const TierTable* const tier = TierTableFor(ShadingSimdTier());
    return tier != nullptr ? tier->setup : nullptr;
}

void SetupBatch(const QueuedDraw& d, uint32_t first, uint32_t count, CornerSetup lanes,
                std::vector<SetupTriangle>& out) {
    const DrawCorners corners{d.perCorner ? nullptr : d.indices.data(), d.base, d.positions.data(), d.vertices.data()};
    // Flat shading takes the full set-up, triangle by triangle.
    if (lanes != nullptr && !d.flat) return lanes(corners, first, count, d.cull, d.target.clip, out);
    for (uint32_t k = first; k < first + count; ++k) {
        uint32_t n[3];
        // Starting from false sends flat triangles to the branch that can change colours.
        bool snapped = !d.flat;
        for (uint32_t i = 0; i < 3; ++i) {
            n[i] = corners.indices != nullptr ? corners.indices[k * 3 + i] - corners.base : k * 3 + i;
            snapped &= corners.positions[n[i]].snapped;
        }
        const ScreenVertex* const v[3] = {corners.vertices + n[0], corners.vertices + n[1], corners.vertices + n[2]};
        if (snapped) {
            const SnappedPosition* const p = corners.positions;
            const int32_t x[3] = {p[n[0]].x, p[n[1]].x, p[n[2]].x}, y[3] = {p[n[0]].y, p[n[1]].y, p[n[2]].y};
            SetupSnapped(v, x, y, d.cull, d.target.clip, out);
        } else {
            // Copied because recolouring must not reach vertices that other triangles share.
            ScreenVertex s[3] = {*v[0], *v[1], *v[2]};
            if (d.flat) TakeFirstColours(s);
            SetupTriangles(s[0], s[1], s[2], d.cull, d.target.clip, out);
        }
    }
}

}  // namespace host::raster
