#include "host/raster/setup_stage.h"

#include <bit>

#include "host/raster/simd_tier.h"
#include "host/raster/tier_table.h"

namespace host::raster {

namespace {

// Flat shading: every corner takes the first vertex's colours, under its own weight.
void TakeFirstColours(ScreenVertex (&v)[3]) {
    for (int i = 1; i < 3; ++i) {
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
    // In locals: the stores below (32-bit integers) could otherwise change them, for all the
    // compiler knows, and each would be loaded again.
    const uint32_t* const indices = d.indices.data();
    const SnappedPosition* const positions = d.positions.data();
    const ScreenVertex* const vertices = d.vertices.data();
    const uint32_t base = d.base;
    const bool flat = d.flat;
    CornerLanes corners;
    corners.vertices = vertices;
    uint32_t snapped = 0;
    // A loop for each way of numbering the corners' vertices.
    auto take = [&](auto vertexOf) {
        for (uint32_t k = 0; k < count; ++k) {
            bool all = true;
            for (uint32_t i = 0; i < 3; ++i) {
                const uint32_t n = vertexOf((first + k) * 3 + i);
                const SnappedPosition& p = positions[n];
                corners.vertex[k][i] = n;
                corners.x[i][k] = p.x;
                corners.y[i][k] = p.y;
                all &= p.snapped;
            }
            snapped |= uint32_t(all) << k;
        }
    };
    if (d.perCorner)
        take([](uint32_t corner) { return corner; });
    else
        take([&](uint32_t corner) { return indices[corner] - base; });
    if (flat) snapped = 0;
    for (uint32_t k = count; k < kCullLanes; ++k)  // no area
        for (uint32_t i = 0; i < 3; ++i) corners.x[i][k] = corners.y[i][k] = 0;
    // Flat shading and corners that did not snap take the full set-up, culled on their own;
    // the others go to the lanes a stretch at a time, in order.
    const ClipRect& clip = d.target.clip;
    for (uint32_t k = 0; k < count;) {
        const uint32_t stretch = std::countr_one(snapped >> k);
        if (stretch != 0 && lanes != nullptr) {
            lanes(corners, ((1u << stretch) - 1) << k, d.cull, clip, out);
            k += stretch;
            continue;
        }
        const uint32_t* n = corners.vertex[k];
        const ScreenVertex* const v[3] = {vertices + n[0], vertices + n[1], vertices + n[2]};
        if (snapped >> k & 1) {
            const int32_t x[3] = {corners.x[0][k], corners.x[1][k], corners.x[2][k]};
            const int32_t y[3] = {corners.y[0][k], corners.y[1][k], corners.y[2][k]};
            SetupSnapped(v, x, y, d.cull, clip, out);
        } else {
            ScreenVertex s[3] = {*v[0], *v[1], *v[2]};
            if (flat) TakeFirstColours(s);
            SetupTriangles(s[0], s[1], s[2], d.cull, clip, out);
        }
        ++k;
    }
}

}  // namespace host::raster
