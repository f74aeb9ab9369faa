/*
 * Carries out one tile task: fills are applied to each tile of the task, then triangles are shaded
 * in one tile on top of them. Both steps clip to the tile's columns and the task's rows. Where a
 * bitmap has a content record, fills and draws report to it band by band, and a later fill
 * consults it to skip bands that already hold its value.
 */
#include "host/raster/tile_stage.h"

#include <algorithm>
#include <bit>

namespace host::raster {

namespace {

// Without overlap the result is inverted, and std::fill would run past its end, so test it with
// Empty first.
PixelRect Intersect(const ClipRect& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {std::max(a.x0, x0), std::max(a.y0, y0), std::min(a.x1, x1), std::min(a.y1, y1)};
}

bool Empty(const PixelRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

template <typename T>
void FillRows(T* buffer, size_t stride, const PixelRect& r, T value) {
    for (int32_t y = r.y0; y < r.y1; ++y)
        std::fill(buffer + size_t(y) * stride + r.x0, buffer + size_t(y) * stride + r.x1, value);
}

// The fills in rows rowBegin..rowEnd-1 of the tile; a band of a tracked bitmap that holds the
// value already is left as it is.
void FillTile(const std::vector<Fill>& fills, int32_t tilesX, int32_t tile, int32_t rowBegin, int32_t rowEnd) {
    // Tiles are numbered row by row: with 10 tiles across, tile 23 is column 3, row 2.
    const int32_t tx = tile % tilesX, ty = tile / tilesX;
    const int32_t x0 = tx << kTileShift, x1 = x0 + kTileSize;
    const int32_t y0 = (ty << kTileShift) + rowBegin, y1 = (ty << kTileShift) + rowEnd;
    for (const Fill& fill : fills) {
        PixelRect r = Intersect(fill.rect, x0, y0, x1, y1);
        if (Empty(r)) continue;
        if (fill.depth) {
            // The value holds the bits of a float: 0x3F800000 fills with 1.0.
            FillRows(fill.depthBuffer, fill.stride, r, std::bit_cast<float>(fill.value));
        } else if (fill.content == nullptr) {
            FillRows(fill.pixels, fill.stride, r, fill.value);
        } else {
            // r.y1 is exclusive, so the last band is that of row r.y1 - 1; a fill ending on a
            // band's edge leaves the next band alone.
            for (int32_t band = r.y0 >> kBandShift; band <= (r.y1 - 1) >> kBandShift; ++band) {
                PixelRect part{r.x0, std::max(r.y0, band << kBandShift), r.x1,
                               std::min(r.y1, (band + 1) << kBandShift)};
                if (fill.content->Holds(tx, band, part, fill.value)) continue;
                FillRows(fill.pixels, fill.stride, part, fill.value);
                fill.content->Filled(tx, band, part, fill.value);
            }
        }
    }
}

void ShadeTile(const Scene& scene, const QueuedDraw& d, const TileTask& task) {
    const int32_t tx = task.tile % scene.TilesX(), ty = task.tile / scene.TilesX();
    const int32_t x0 = tx << kTileShift, x1 = x0 + kTileSize;
    const int32_t y0 = (ty << kTileShift) + task.y0, y1 = (ty << kTileShift) + task.y1;
    BoxShader shader(d.pipeline, d.target, x0, y0, x1, y1);
    const Segment* segment = scene.SegmentsBegin(task.tile);
    const Segment* const end = scene.SegmentsEnd(task.tile);
    // The shader asks for the triangles of a segment a few ahead; the first few of the next
    // segment are asked for here, before the segment before it is drawn.
    auto prefetchHead = [](const Segment& s) {
        for (uint32_t k = s.begin; k < s.end && k < s.begin + kPrefetchAhead; ++k)
            PrefetchTriangle(s.bins->triangles[s.bins->entries[k]]);
    };
    if (segment != end) prefetchHead(*segment);
    for (; segment != end; ++segment) {
        if (segment + 1 != end) prefetchHead(segment[1]);
        // Entries are indices into the triangles of the same bins, so each segment passes its own
        // pair.
        shader.Shade(segment->bins->triangles.data(), segment->bins->entries.data() + segment->begin,
                     segment->end - segment->begin);
    }
    if (d.content == nullptr) return;
    // Reported even if no triangle touched the band: a stale record would let a later fill be
    // skipped.
    for (int32_t band = y0 >> kBandShift; band <= (y1 - 1) >> kBandShift; ++band) d.content->Drawn(tx, band);
}

}  // namespace

void DrawTileTask(const Scene& scene, const std::vector<Fill>& fills, const QueuedDraw* draw, const TileTask& task) {
    for (int32_t tile = task.tile; tile < task.tile + task.tiles; ++tile)
        FillTile(fills, scene.TilesX(), tile, task.y0, task.y1);
    // Only task.tile is shaded, and draw must not be null here.
    if (task.drawn) ShadeTile(scene, *draw, task);
}

}  // namespace host::raster
