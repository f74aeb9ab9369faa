#include "host/raster/bin_stage.h"

#include <algorithm>

#include "host/raster/bitmap_content.h"
#include "host/raster/setup_stage.h"

namespace host::raster {

namespace {

// The bits of SetupTriangle::coverage in columns x0..x1, rows y0..y1 of its box.
uint64_t CoverageBits(const SetupTriangle& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint64_t row = ((uint64_t(2) << (x1 - x0)) - 1) << (x0 - t.minX);
    const int32_t r0 = y0 - t.minY, r1 = y1 - t.minY;
    const uint64_t below = r1 == kCoverageBox - 1 ? ~uint64_t(0) : (uint64_t(1) << (kCoverageBox * (r1 + 1))) - 1;
    return row * 0x0101010101010101u & below & ~((uint64_t(1) << (kCoverageBox * r0)) - 1);
}

// Whether some pixel centre of the box lies inside all three edges: exactly for a triangle of
// a small box, else it may (the corner that maximises each edge is tested).
bool MayCover(const SetupTriangle& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (t.coverage != 0) return (t.coverage & CoverageBits(t, x0, y0, x1, y1)) != 0;
    for (const Edge& e : t.edges) {
        int64_t x = e.stepX > 0 ? x1 : x0, y = e.stepY > 0 ? y1 : y0;
        if (e.stepX * x + e.stepY * y + e.offset < 0) return false;
    }
    return true;
}

void Bin(int32_t tilesX, BinScratch& scratch, const SetupTriangle& t, uint32_t triangle) {
    const int32_t tx0 = t.minX >> kTileShift, tx1 = t.maxX >> kTileShift;
    const int32_t ty0 = t.minY >> kTileShift, ty1 = t.maxY >> kTileShift;
    auto add = [&](int32_t tx, int32_t ty) {
        const uint32_t tile = uint32_t(ty) * uint32_t(tilesX) + uint32_t(tx);
        if (scratch.counts[tile]++ == 0) scratch.touched.push_back(tile);
        scratch.pairs.push_back({tile, triangle});
    };
    if (tx0 == tx1 && ty0 == ty1) return add(tx0, ty0);  // most triangles: nothing to test
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            int32_t px0 = std::max(t.minX, tx << kTileShift), py0 = std::max(t.minY, ty << kTileShift);
            int32_t px1 = std::min(t.maxX, ((tx + 1) << kTileShift) - 1);
            int32_t py1 = std::min(t.maxY, ((ty + 1) << kTileShift) - 1);
            if (MayCover(t, px0, py0, px1, py1)) add(tx, ty);
        }
    }
}

}  // namespace

void BinSlice(const QueuedDraw& d, uint32_t first, uint32_t count, int32_t tilesX, int32_t tilesY, BinScratch& scratch,
              Bins& out) {
    out.triangles.clear();
    const size_t tileCount = size_t(tilesX) * tilesY;
    if (scratch.counts.size() < tileCount) scratch.counts.resize(tileCount, 0);
    scratch.pairs.clear();
    scratch.touched.clear();
    const CornerSetup lanes = ChosenCornerSetup();
    const auto last = static_cast<uint32_t>(std::min<uint64_t>(d.triangleCount, uint64_t(first) + count));
    for (uint32_t n = first; n < last; n += kSetupBatch) {
        const size_t before = out.triangles.size();
        SetupBatch(d, n, std::min<uint32_t>(kSetupBatch, last - n), lanes, out.triangles);
        for (size_t k = before; k < out.triangles.size(); ++k)
            Bin(tilesX, scratch, out.triangles[k], static_cast<uint32_t>(k));
    }
    // Grouped by tile, each tile's triangles in order.
    out.spans.clear();
    uint32_t begin = 0;
    for (uint32_t tile : scratch.touched) {
        uint32_t count = scratch.counts[tile];
        out.spans.push_back({tile, begin, begin});
        scratch.counts[tile] = begin;  // from here on, where the tile's next entry goes
        begin += count;
    }
    out.entries.resize(scratch.pairs.size());
    for (const BinScratch::Pair& pair : scratch.pairs) out.entries[scratch.counts[pair.tile]++] = pair.triangle;
    for (Bins::Span& span : out.spans) {
        span.end = scratch.counts[span.tile];
        scratch.counts[span.tile] = 0;
    }
}

}  // namespace host::raster
