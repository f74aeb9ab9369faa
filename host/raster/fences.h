// The fences that order the passes of the command ring. A pass's tiles take its fills and
// triangles only once the pass before has reached its fence (every task of it drawn); a pass
// that writes the same buffers the same way as the pass before, or buffers apart from them,
// may follow it tile by tile instead, each tile once the pass before's tasks in it are drawn.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/raster/scene.h"

namespace host::raster {

// What a pass writes: rows y0..y1-1 of a buffer whose screen row 0 starts at base.
struct Written {
    uintptr_t base;
    size_t stride;  // in 4-byte elements
    int32_t y0, y1;
};

// Whether the passes writing these may follow one another tile by tile: each pair of buffers is
// the same buffer in the same layout, or their rows lie apart in memory.
bool TileByTile(const std::vector<Written>& before, const std::vector<Written>& after);

// Per tile, the tasks of a pass not drawn yet.
class TileFence {
public:
    // Before the tasks are handed out.
    void Arm(const std::vector<TileTask>& tasks, uint32_t tileCount);
    void Drawn(const TileTask& task);
    bool Open(int32_t tile) const { return pending_[tile].load() == 0; }

private:
    std::unique_ptr<std::atomic<uint32_t>[]> pending_;
    size_t capacity_ = 0;
};

}  // namespace host::raster
