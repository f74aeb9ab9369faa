// The scene of one pass of the command ring: its fills and the bins of its draw's slices,
// gathered into per-tile lists in submission order, and cut into tile tasks for the workers,
// heaviest first, each worker first those whose triangles it set up.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/raster/bin_stage.h"
#include "host/raster/bitmap_content.h"
#include "host/raster/triangle_setup.h"

namespace host::raster {

// A clear of pixels or of depth.
struct Fill {
    bool depth;        // else pixels
    uint32_t* pixels;  // row y of the rect starts at pixels + y * stride (screen rows)
    float* depthBuffer;
    size_t stride;
    ClipRect rect;
    uint32_t value;                          // the pixel, or the float's bits
    std::shared_ptr<BitmapContent> content;  // null: not tracked
};

// Rows y0..y1-1 of the tiles tile..tile+tiles-1 of one tile row: a band of one tile with
// triangles, or several tiles that only fills touch.
struct TileTask {
    int32_t tile, tiles;
    int32_t y0, y1;
    bool drawn;  // the draw has triangles in the tile
};

// A stretch of one slice's entries for a tile.
struct Segment {
    const Bins* bins;
    uint32_t begin, end;
};

constexpr unsigned kMaxSlots = 256;

class Scene {
public:
    // The tiles of the screen the fills and a draw's clip reach.
    void Size(const std::vector<Fill>& fills, const ClipRect* drawClip);
    // Gathers the bins (one per slice, none without a draw) and the fills into tasks for slots
    // workers. Returns how many workers the tasks pay for, at most maxWorkers.
    unsigned Build(const std::vector<Bins*>& bins, const std::vector<Fill>& fills, unsigned slots, unsigned maxWorkers);

    int32_t TilesX() const { return tilesX_; }
    int32_t TilesY() const { return tilesY_; }
    uint32_t TileCount() const { return uint32_t(tilesX_) * uint32_t(tilesY_); }
    const std::vector<TileTask>& Tasks() const { return tasks_; }
    // The tile's segments, in submission order.
    const Segment* SegmentsBegin(uint32_t tile) const { return segments_.data() + segmentStart_[tile]; }
    const Segment* SegmentsEnd(uint32_t tile) const { return segments_.data() + segmentStart_[tile + 1]; }

    static constexpr uint32_t kNoTask = UINT32_MAX;
    // A task for the worker: of its own queue while there are, else of another's; or kNoTask.
    uint32_t TakeTask(unsigned slot);

private:
    struct alignas(64) TaskQueue {
        uint32_t begin = 0, end = 0;
        std::atomic<uint32_t> next{0};
    };
    // The tasks, from the tiles' weights (entries and fills, total entries in all): returns how
    // many tiles only fills touch.
    uint64_t AddTasks(uint64_t total);
    // The worker that set up the most of the tile's entries.
    unsigned Owner(uint32_t tile);

    int32_t tilesX_ = 0, tilesY_ = 0;
    unsigned slots_ = 0;
    std::vector<uint32_t> segmentStart_;  // per tile and one past the last
    std::vector<Segment> segments_;
    std::vector<uint32_t> weight_;  // per tile
    std::vector<uint32_t> order_;   // the tiles with triangles, heaviest first
    std::vector<uint32_t> owner_;   // per tile of order_, whose queue it goes to
    std::vector<uint32_t> slotEntries_;
    std::vector<TileTask> tasks_;
    // Per worker, then one for the tiles only fills touch: tasks_[begin..end), next the first
    // not taken yet.
    std::unique_ptr<TaskQueue[]> queues_;
    size_t queueCapacity_ = 0;
};

}  // namespace host::raster
