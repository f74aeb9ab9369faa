// Draws on all cores, behind the caller's back, in stages:
//   vertex fetch  each draw call's indices and vertices are taken in, in chunks, by every free
//                 worker while the call waits (fetch_stage), unless the threads that wrote
//                 them handed them over as they finished them (hand_over);
//   set-up, bin   workers take slices of the draw's triangles, reject in lanes those that give
//                 nothing, set up the rest and bin them into per-tile lists (bin_stage), while
//                 the draw before is still shaded; a slice whose worker stalls is binned again
//                 by an idle one;
//   scene         the last slice gathers the bins with the pass's fills into per-tile lists in
//                 submission order, cut into tile tasks (scene);
//   tile          workers draw the tasks straight into the bitmap, each first those whose
//                 triangles it set up: fills, then coverage, depth, shading, write (tile_stage);
//   fence         a pass's tiles start once the pass before has reached its fence, or tile by
//                 tile once its tasks in that tile are drawn (fences).
// Calls queue passes in a ring: fills, then at most one draw. Fills wait for the next draw,
// whose pass over the tiles they join: only a draw, or a wait for drawing, wakes workers, and
// no more of them than its work pays for.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/raster/bin_stage.h"
#include "host/raster/fences.h"
#include "host/raster/fetch_stage.h"
#include "host/raster/pixel_pipeline.h"
#include "host/raster/scene.h"
#include "host/raster/thread_pool.h"
#include "platform/graphics.h"

namespace host::raster {

class Renderer {
public:
    explicit Renderer(unsigned threads);
    ~Renderer();  // after everything queued has been drawn
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Returns once the job's vertices and indices have been read; they may change afterwards.
    void Draw(const DrawJob& job);
    // Fills rows y0..y1-1, columns x0..x1-1 of the bitmap's pixels, the bitmap row of screen
    // row y being y + yOffset. Where the bitmap holds value already since the last such fill,
    // nothing is written.
    void FillPixels(const BitMap& bitmap, int32_t yOffset, const ClipRect& rect, uint32_t value);
    // Fills a depth buffer's rows y0..y1-1, columns x0..x1-1.
    void FillDepth(float* depth, size_t stride, const ClipRect& rect, float value);

    // Returns once everything queued has been drawn.
    void Finish();
    // Returns once everything queued has been drawn and no worker reads anything of it any
    // more: textures, depth buffers and the renderer may go then.
    void Quiesce();
    // Returns once everything queued into the bitmap has been drawn.
    void FinishWritesTo(const BitMap* bitmap);

private:
    // A slice is binned again by an idle worker when the one that took it holds it too long (it
    // may have lost its core): each attempt writes bins of its own, and the first to finish
    // gives the slice its bins, so nothing is copied.
    struct SliceState {
        std::atomic<int64_t> started{0};  // steady-clock nanoseconds when taken, 0 before
        std::atomic<bool> redone{false};
        std::atomic<Bins*> bins{nullptr};
        Bins* taken[2] = {};  // the first attempt's and the redo's, back with the pass or as it loses
        bool wonBack = false;  // under binsMutex_: the bins that won went back before the pass did
    };
    // A slot of the command ring: fills, then at most one draw, which the workers go through
    // together, stage by stage.
    struct Pass {
        std::atomic<uint64_t> seq{~uint64_t(0)};
        std::atomic<uint32_t> users{0};
        std::atomic<uint32_t> inside{0};  // of the users, those working on it, not just peeking at its fence
        std::vector<Fill> fills;
        bool hasDraw = false;
        QueuedDraw* draw = nullptr;
        bool drawReturned = false;  // under mutex_: draw is back among the spare ones
        FetchStage fetch;
        uint32_t slices = 0;
        std::atomic<uint32_t> nextSlice{0}, slicesDone{0};
        // Of the slices binned by the worker that first took them: how many, and how long they took.
        std::atomic<uint32_t> slicesTimed{0};
        std::atomic<int64_t> sliceNanoseconds{0};
        std::unique_ptr<SliceState[]> sliceStates;
        size_t sliceCapacity = 0;
        std::vector<Bins*> bins;  // per slice, once the scene is built
        Scene scene;
        unsigned shadeWorkers = 0;  // that the tasks pay for
        std::atomic<bool> sceneReady{false};
        std::atomic<uint32_t> tasksDone{0};
        std::atomic<bool> emptyDrawn{false};  // a pass without tasks is drawn once
        // Its tasks may start before the pass before has reached its fence, each once that
        // pass's tasks in its tiles are drawn.
        bool followsTiles = false;
        TileFence tileFence;
        // All tasks drawn; through the fence (done_ past it) once the passes before it are too.
        std::atomic<bool> tasksDrawn{false}, fenced{false};
    };
    static constexpr uint32_t kRing = 8;

    // Under mutex_: the pass being gathered, once its slot is free.
    Pass& Pending(std::unique_lock<std::mutex>& lock);
    void Publish(std::unique_lock<std::mutex>& lock);
    void Prepare(Pass& pass);
    // Works until nothing is left, or (for a thread that waits) until enough() holds.
    void Work(unsigned slot, const std::function<bool()>& enough);
    void WorkOn(Pass& pass, uint64_t seq, unsigned slot, const std::function<bool()>& enough);
    // Takes in the draw's indices and vertices with the others, until all are in (true) or
    // leave() holds.
    bool Fetch(Pass& pass, const std::function<bool()>& leave);
    // Sets up and bins the slice, unless another attempt finished first; the last slice to be
    // binned builds the scene.
    void Bin(Pass& pass, unsigned slot, uint32_t slice, bool redo);
    // Bins again a slice whose worker has held it too long: Done, Later (some may become so), or None.
    enum class Redo { Done, Later, None };
    Redo RedoSlice(Pass& pass, unsigned slot);
    void BuildScene(Pass& pass);
    Bins* TakeBins();
    // Under mutex_: the bins of a pass no worker is in any more go back to the pool.
    void ReturnBins(Pass& pass);
    // Of a pass about to pass its fence, the bins that won go back to the pool, even while a
    // worker that lost its core is still in it: only its own attempt's bins and the draw are
    // still read.
    void ReturnWinningBins(Pass& pass);
    // Returns once the passes before seq have reached their fences (or enough() holds).
    void WaitForFence(uint64_t seq, const std::function<bool()>& enough);
    // Returns once the pass before seq has drawn its tasks in the tile.
    void WaitForTile(const Pass& before, uint64_t seq, int32_t tile);
    void TaskDrawn(Pass& pass, uint64_t seq, const TileTask& task);
    void TasksDrawn(Pass& pass, uint64_t seq);
    void ReachFence(uint64_t seq);
    // Under mutex_: whether the pass's tasks may follow the pass before tile by tile.
    bool FollowsTiles(const Pass& before, const Pass& after);
    // Under mutex_: the data of draws through their fences that no worker reads any more become spare.
    void ReclaimDrawData();
    // Waits until enough() holds, working meanwhile when no other waiting thread does.
    void HelpUntil(const std::function<bool()>& enough);

    unsigned slots_;
    uint32_t sliceTriangles_;
    // A slice held this long by one worker is binned again by an idle one: longer than a heavy
    // slice takes, shorter than a preempted thread waits for its core. Sooner once the pass's
    // slices show what one takes: twice their mean, at the least a floor.
    int64_t takeover_;
    std::vector<BinScratch> scratch_;  // per slot: 0 for a waiting thread, 1.. for the workers
    Pass ring_[kRing];
    std::atomic<uint64_t> published_{0}, done_{0};
    Progress progress_;
    std::atomic<bool> helping_{false};
    std::mutex mutex_;  // the pending pass, lastWrite_, drawData_, spare_
    std::unordered_map<const BitMap*, uint64_t> lastWrite_;  // the last pass writing each bitmap
    std::vector<std::unique_ptr<QueuedDraw>> drawData_;
    // The data of finished draws, the latest last: the next draw fills memory that is mapped
    // and in cache.
    std::vector<QueuedDraw*> spare_;
    std::mutex binsMutex_;  // taken after mutex_ when both are held
    std::vector<std::unique_ptr<Bins>> allBins_;
    std::vector<Bins*> spareBins_;
    // Under mutex_: the buffers two passes write, as FollowsTiles compares them.
    std::vector<Written> writesBefore_, writesAfter_;
    ThreadPool pool_;  // last: its workers use everything above
};

}  // namespace host::raster
