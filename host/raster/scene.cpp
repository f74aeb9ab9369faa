#include "host/raster/scene.h"

#include <algorithm>
#include <bit>

namespace host::raster {

namespace {

// A wake-up costs about what a worker spends on this many triangles' pieces in tiles, or on
// filling this many tiles: a pass wakes no more workers than its work pays for.
constexpr uint64_t kEntriesPerWorker = 256, kFillsPerWorker = 256;
// Tiles that only fills touch go to workers this many at a time (a tile row of 512 pixels).
constexpr int32_t kFillTilesPerTask = 16;

}  // namespace

void Scene::Size(const std::vector<Fill>& fills, const ClipRect* drawClip) {
    int32_t x1 = 0, y1 = 0;
    for (const Fill& fill : fills) {
        x1 = std::max(x1, fill.rect.x1);
        y1 = std::max(y1, fill.rect.y1);
    }
    if (drawClip != nullptr) {
        x1 = std::max(x1, drawClip->x1);
        y1 = std::max(y1, drawClip->y1);
    }
    tilesX_ = (x1 + kTileSize - 1) >> kTileShift;
    tilesY_ = (y1 + kTileSize - 1) >> kTileShift;
    tasks_.clear();
}

unsigned Scene::Build(const std::vector<Bins*>& bins, const std::vector<Fill>& fills, unsigned slots,
                      unsigned maxWorkers) {
    slots_ = slots;
    const uint32_t tileCount = TileCount();
    weight_.assign(tileCount, 0);
    // Each tile's segments, slice by slice: counted, then placed.
    std::vector<uint32_t>& start = segmentStart_;
    start.assign(tileCount + 1, 0);
    uint64_t total = 0;
    for (const Bins* slice : bins)
        for (const Bins::Span& span : slice->spans) {
            ++start[span.tile + 1];
            weight_[span.tile] += span.end - span.begin;
            total += span.end - span.begin;
        }
    for (uint32_t tile = 0; tile < tileCount; ++tile) start[tile + 1] += start[tile];
    segments_.resize(start[tileCount]);
    {
        std::vector<uint32_t> cursor(start.begin(), start.end() - 1);
        for (const Bins* slice : bins)
            for (const Bins::Span& span : slice->spans) segments_[cursor[span.tile]++] = {slice, span.begin, span.end};
    }
    for (const Fill& fill : fills) {
        for (int32_t ty = fill.rect.y0 >> kTileShift; ty <= (fill.rect.y1 - 1) >> kTileShift; ++ty)
            for (int32_t tx = fill.rect.x0 >> kTileShift; tx <= (fill.rect.x1 - 1) >> kTileShift; ++tx)
                ++weight_[size_t(ty) * tilesX_ + tx];
    }
    const uint64_t fillTiles = AddTasks(total);
    const uint64_t workers =
        (total + kEntriesPerWorker - 1) / kEntriesPerWorker + (fillTiles + kFillsPerWorker - 1) / kFillsPerWorker;
    return static_cast<unsigned>(std::min<uint64_t>(workers, maxWorkers));
}

uint64_t Scene::AddTasks(uint64_t total) {
    const uint32_t tileCount = TileCount();
    const std::vector<uint32_t>& weight = weight_;
    const std::vector<uint32_t>& start = segmentStart_;
    auto drawn = [&](uint32_t tile) { return start[tile + 1] != start[tile]; };
    // Tiles with triangles heaviest first, so that no heavy tile starts last. A tile heavier than
    // half a worker's share of the triangles would hold the frame alone: it is cut into bands
    // that several workers share. Lighter ones stay whole, as every band walks all the tile's
    // triangles again, which costs more than their pixels in a frame of small triangles.
    constexpr int kClasses = 33;
    uint32_t counts[kClasses] = {};
    for (uint32_t tile = 0; tile < tileCount; ++tile)
        if (drawn(tile)) ++counts[std::bit_width(weight[tile])];
    const uint64_t heavy = slots_ > 1 ? std::max<uint64_t>(32, total / (2 * slots_)) : UINT64_MAX;
    uint32_t classStart[kClasses];
    uint32_t sum = 0;
    for (int c = kClasses - 1; c >= 0; --c) {
        classStart[c] = sum;
        sum += counts[c];
    }
    order_.resize(sum);
    for (uint32_t tile = 0; tile < tileCount; ++tile)
        if (drawn(tile)) order_[classStart[std::bit_width(weight[tile])]++] = tile;
    // Each worker's queue: the tiles whose entries it set up the most of, as their triangles may
    // still be in its caches, heaviest first.
    if (queueCapacity_ < slots_ + 1) {
        queues_ = std::make_unique<TaskQueue[]>(slots_ + 1);
        queueCapacity_ = slots_ + 1;
    }
    owner_.resize(order_.size());
    uint32_t queueStart[kMaxSlots + 1] = {};
    for (size_t n = 0; n < order_.size(); ++n) {
        owner_[n] = Owner(order_[n]);
        queueStart[owner_[n] + 1] += weight[order_[n]] >= heavy ? kTileSize / kBandRows : 1;
    }
    for (unsigned q = 0; q < slots_; ++q) queueStart[q + 1] += queueStart[q];
    tasks_.resize(queueStart[slots_]);
    for (unsigned q = 0; q < slots_; ++q) {
        queues_[q].begin = queueStart[q];
        queues_[q].end = queueStart[q + 1];
        queues_[q].next.store(queueStart[q], std::memory_order_relaxed);
    }
    for (size_t n = 0; n < order_.size(); ++n) {
        const uint32_t tile = order_[n];
        if (weight[tile] >= heavy) {
            for (int32_t y = 0; y < kTileSize; y += kBandRows)
                tasks_[queueStart[owner_[n]]++] = {int32_t(tile), 1, y, y + kBandRows, true};
        } else {
            tasks_[queueStart[owner_[n]]++] = {int32_t(tile), 1, 0, kTileSize, true};
        }
    }
    // Then the tiles that only fills touch, several of a tile row to a task: one such tile costs
    // less than taking a task.
    const uint32_t drawnTasks = static_cast<uint32_t>(tasks_.size());
    uint64_t fills = 0;
    for (uint32_t tile = 0; tile < tileCount; ++tile) {
        if (weight[tile] == 0 || drawn(tile)) continue;
        ++fills;
        TileTask* last = tasks_.empty() ? nullptr : &tasks_.back();
        if (last != nullptr && !last->drawn && uint32_t(last->tile + last->tiles) == tile &&
            last->tile / tilesX_ == int32_t(tile) / tilesX_ && last->tiles < kFillTilesPerTask)
            ++last->tiles;
        else
            tasks_.push_back({int32_t(tile), 1, 0, kTileSize, false});
    }
    TaskQueue& rest = queues_[slots_];
    rest.begin = drawnTasks;
    rest.end = static_cast<uint32_t>(tasks_.size());
    rest.next.store(rest.begin, std::memory_order_relaxed);
    return fills;
}

unsigned Scene::Owner(uint32_t tile) {
    const Segment* const first = SegmentsBegin(tile);
    const Segment* const end = SegmentsEnd(tile);
    std::vector<uint32_t>& entries = slotEntries_;  // per slot, zero between tiles
    entries.resize(slots_);
    unsigned best = first->bins->slot;
    for (const Segment* s = first; s != end; ++s)
        if ((entries[s->bins->slot] += s->end - s->begin) > entries[best]) best = s->bins->slot;
    for (const Segment* s = first; s != end; ++s) entries[s->bins->slot] = 0;
    return best;
}

uint32_t Scene::TakeTask(unsigned slot) {
    for (;;) {
        // Its own queue first, then the one whose next task is the heaviest: no heavy tile left
        // to start last. The tiles only fills touch weigh least.
        TaskQueue* from = &queues_[slot];
        if (from->next.load(std::memory_order_relaxed) >= from->end) {
            from = nullptr;
            uint32_t heaviest = 0;
            for (unsigned q = 0; q <= slots_; ++q) {
                TaskQueue& queue = queues_[q];
                const uint32_t next = queue.next.load(std::memory_order_relaxed);
                if (next >= queue.end) continue;
                const uint32_t w = weight_[tasks_[next].tile] + 1;
                if (w > heaviest) {
                    heaviest = w;
                    from = &queue;
                }
            }
            if (from == nullptr) return kNoTask;
        }
        const uint32_t index = from->next.fetch_add(1);
        if (index < from->end) return index;
    }
}

}  // namespace host::raster
