/*
 * Compares the byte ranges two passes write to decide whether their tiles may interleave, and
 * counts per tile the tasks still to be drawn.
 */
#include "host/raster/fences.h"

namespace host::raster {

bool TileByTile(const std::vector<Written>& before, const std::vector<Written>& after) {
    for (const Written& a : before)
        for (const Written& b : after) {
            if (a.base == b.base && a.stride == b.stride) continue;  // the same pixels in the same tiles
            // Half-open byte ranges, 4 bytes an element: with stride 100, rows y0 = 2 to y1 = 5
            // run from base + 800 up to base + 2000, so ranges that merely touch do not overlap.
            const uintptr_t aBegin = a.base + uintptr_t(a.y0) * a.stride * 4,
                            aEnd = a.base + uintptr_t(a.y1) * a.stride * 4;
            const uintptr_t bBegin = b.base + uintptr_t(b.y0) * b.stride * 4,
                            bEnd = b.base + uintptr_t(b.y1) * b.stride * 4;
            if (aBegin < bEnd && bBegin < aEnd) return false;
        }
    return true;
}

void TileFence::Arm(const std::vector<TileTask>& tasks, uint32_t tileCount) {
    if (capacity_ < tileCount) {
        pending_ = std::make_unique<std::atomic<uint32_t>[]>(tileCount);
        capacity_ = tileCount;
    }
    // Relaxed: handing out the tasks makes them seen.
    for (uint32_t tile = 0; tile < tileCount; ++tile) pending_[tile].store(0, std::memory_order_relaxed);
    // A task spanning several tiles counts in each of them; Drawn takes the same counts off again.
    for (const TileTask& task : tasks)
        for (int32_t tile = task.tile; tile < task.tile + task.tiles; ++tile)
            pending_[tile].store(pending_[tile].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void TileFence::Drawn(const TileTask& task) {
    for (int32_t tile = task.tile; tile < task.tile + task.tiles; ++tile) pending_[tile].fetch_sub(1);
}

}  // namespace host::raster
