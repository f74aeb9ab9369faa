// Draws on all cores, behind the caller's back. Each draw call takes its vertices and indices
// (converted once per vertex, by every free worker) and returns; the workers then set up and
// bin its triangles into screen tiles (runs of triangles as workers come free, while the draw
// before is still shaded) and shade the tiles, each worker first those whose triangles it set
// up, each tile taking its fills and triangles in submission order: a tile starts once the draw
// before has landed in it. A run or a tile that its worker holds too long is done again by an
// idle one. Fills wait for the next draw, whose pass over the tiles they join: only a draw, or a
// wait for drawing, wakes workers, and no more of them than its work pays for.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/raster/bitmap_content.h"
#include "host/raster/pixel_pipeline.h"
#include "host/raster/setup_lanes.h"
#include "host/raster/thread_pool.h"
#include "host/raster/triangle_setup.h"
#include "host/raster/vertex_fetch.h"
#include "platform/graphics.h"

namespace host::raster {

struct DrawJob {
    const uint8_t* vertices;  // records of the 72-byte vertex layout
    uint32_t stride;
    uint32_t indexType;  // W3D_INDEX_UWORD or W3D_INDEX_ULONG
    const void* indices;
    uint32_t triangleCount;
    bool perspective;  // off: affine interpolation
    bool gouraud;      // off: every vertex takes the first vertex's colours
    Cull cull;
    RenderTarget target;
    PixelPipeline pipeline;
    const BitMap* bitmap;  // the one target.pixels lies in
};

class Renderer {
public:
    explicit Renderer(unsigned threads);
    ~Renderer();  // after everything queued has landed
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

    // Returns once everything queued has landed.
    void Finish();
    // Returns once everything queued has landed and no worker reads anything of it any more (a
    // worker whose tile was done again may still be shading it): textures, depth buffers and
    // the renderer may go then.
    void Quiesce();
    // Returns once everything queued into the bitmap has landed.
    void FinishWritesTo(const BitMap* bitmap);

private:
    struct Fill {
        bool depth;  // else pixels
        uint32_t* pixels;  // row y of the rect starts at pixels + y * stride (screen rows)
        float* depthBuffer;
        size_t stride;
        ClipRect rect;
        uint32_t value;  // the pixel, or the float's bits
        std::shared_ptr<BitmapContent> content;  // null: not tracked
    };
    struct DrawData {
        // Taken in in chunks by whoever is free while the draw call waits: first the indices
        // from source (with each chunk's least and greatest), then the vertices from the records
        // base.. on, or with perCorner, one for each corner.
        const void* source = nullptr;
        bool wideIndices = false;  // 32-bit, else 16-bit
        std::vector<uint32_t> chunkLeast, chunkGreatest;
        const uint8_t* records = nullptr;
        uint32_t stride = 0;
        bool perspective = false;
        bool perCorner = false;
        std::vector<ScreenVertex> vertices;
        std::vector<SnappedPosition> positions;  // of the vertices
        std::vector<uint32_t> indices;
        uint32_t base = 0;  // index of vertices[0] unless perCorner
        uint32_t triangleCount = 0;
        bool flat = false;
        Cull cull = Cull::None;
        RenderTarget target;
        PixelPipeline pipeline;
        std::shared_ptr<BitmapContent> content;
    };
    // Rows y0..y1-1 of the tiles tile..tile+tiles-1 of one tile row: a part of one tile with
    // triangles, or several tiles that only fills touch.
    struct Item {
        int32_t tile, tiles;
        int32_t y0, y1;
        bool drawn;  // the draw has triangles in the tile
    };
    // An item drawn into a buffer of its own and copied out by whoever finishes it first, so
    // that another worker can do it again when the one that took it was preempted.
    struct ItemState {
        std::atomic<int64_t> started{0};  // steady-clock nanoseconds when taken, 0 before
        std::atomic<bool> backedUp{false}, landed{false};
        std::atomic<bool> copying{false};  // the tile's pixels are being read in or copied out
    };
    // A tile's own pixels and depth, addressed as the bitmap and the depth buffer are (the same
    // coordinates, strides of a tile): the room before the tile keeps those base addresses
    // inside the allocation, and is never touched.
    struct TileBuffer {
        std::unique_ptr<uint32_t[]> pixels;  // the tile at pixels[pixelRoom..]
        std::unique_ptr<float[]> depth;      // the tile at depth[depthRoom..]
        size_t pixelRoom = 0, depthRoom = 0;
    };
    // The triangles one run of a draw set up, and its bins: for each tile it touches, the
    // indices of its triangles there, in order.
    struct RunOutput {
        struct Span {
            uint32_t tile, begin, end;  // entries[begin..end)
        };
        std::vector<SetupTriangle> triangles;
        std::vector<uint32_t> entries;
        std::vector<Span> spans;
        unsigned slot = 0;  // of the worker that set it up
    };
    // A run is set up again by an idle worker when the one that took it holds it too long; the
    // first to finish gives the run its output.
    struct RunState {
        std::atomic<int64_t> started{0};  // steady-clock nanoseconds when taken, 0 before
        std::atomic<bool> backedUp{false};
        std::atomic<RunOutput*> output{nullptr};
        RunOutput* taken[2] = {};  // the first attempt's and the backup's, returned with the step
    };
    struct alignas(64) ItemQueue {
        uint32_t begin = 0, end = 0;
        std::atomic<uint32_t> next{0};
    };
    // A stretch of one run's entries for a tile.
    struct Segment {
        const RunOutput* run;
        uint32_t begin, end;
    };
    // Fills, then at most one draw: the unit the workers go through together.
    struct Step {
        std::atomic<uint64_t> seq{~uint64_t(0)};
        std::atomic<uint32_t> users{0};
        std::vector<Fill> fills;
        bool hasDraw = false;
        DrawData* draw = nullptr;
        bool drawReturned = false;  // draw is back among the spare ones
        int32_t tilesX = 0, tilesY = 0;
        uint32_t indexChunks = 0;
        std::atomic<uint32_t> nextIndexChunk{0}, indexChunksDone{0};
        std::atomic<bool> vertexPlan{false};  // the indices are in, and chunks is known
        uint32_t chunks = 0;                  // of vertices to fetch
        std::atomic<uint32_t> nextChunk{0}, chunksDone{0};
        uint32_t runs = 0;
        std::atomic<uint32_t> nextRun{0}, runsDone{0};
        std::unique_ptr<RunState[]> runStates;
        size_t runCapacity = 0;
        // Per tile, its segments in submission order: segments[segmentStart[tile]..segmentStart[tile + 1]).
        std::vector<uint32_t> segmentStart;
        std::vector<Segment> segments;
        std::vector<uint32_t> weight;  // per tile
        std::vector<uint32_t> order;   // the tiles with triangles, heaviest first
        std::vector<Item> items;
        unsigned shadeWorkers = 0;            // that the items pay for
        std::unique_ptr<ItemState[]> states;  // per item, when privateTiles
        size_t stateCapacity = 0;
        bool privateTiles = false;
        PixelRect pixelBox{}, depthBox{};  // what the step may write, pixels and depth
        std::atomic<bool> itemsReady{false};
        // Per worker, then one for the tiles only fills touch: items[begin..end), next the first not
        // taken yet.
        std::unique_ptr<ItemQueue[]> queues;
        std::vector<uint32_t> owner;        // per tile of order, whose queue it goes to
        std::vector<uint32_t> slotEntries;  // Owner's scratch
        std::atomic<uint32_t> itemsDone{0};
        std::atomic<bool> emptyLanded{false};  // a step without items lands once
        // Its items may start before the step before has landed, each once that step's items in
        // its tile have: both steps write the same buffers the same way, or apart.
        bool followsTiles = false;
        std::unique_ptr<std::atomic<uint32_t>[]> tilePending;  // per tile, the items not landed yet
        size_t tileCapacity = 0;
        // All items landed; landed as a step (done_ past it) once the steps before it are too.
        std::atomic<bool> itemsLanded{false}, completed{false};
    };
    // A worker's scratch for binning one run; one cache line at least per worker.
    struct alignas(64) BinScratch {
        struct Pair {
            uint32_t tile, triangle;
        };
        std::vector<Pair> pairs;        // in triangle order
        std::vector<uint32_t> counts;   // per tile, zero between runs
        std::vector<uint32_t> touched;  // tiles with pairs, in first-touch order
    };
    static constexpr uint32_t kRing = 8;

    // Under mutex_: the step being gathered, once its slot is free.
    Step& Pending(std::unique_lock<std::mutex>& lock);
    void Publish(std::unique_lock<std::mutex>& lock);
    void PrepareTiles(Step& step);
    // Works until nothing is left, or (for a thread that waits) until enough() holds.
    void Work(unsigned slot, const std::function<bool()>& enough);
    void WorkOn(Step& step, uint64_t seq, unsigned slot, const std::function<bool()>& enough);
    // Takes in the draw's indices and vertices with the others, until all are in (true) or
    // leave() holds.
    bool Fetch(Step& step, DrawData& d, const std::function<bool()>& leave);
    // Takes chunks of the draw's indices, then of its vertices, until none is left to take.
    void FetchChunks(Step& step, DrawData& d);
    void CopyIndices(DrawData& d, uint32_t chunk);
    // Once all indices are in: which vertices to fetch, and in how many chunks.
    void PlanVertices(Step& step, DrawData& d);
    // Sets up and bins the run into an output of its own, which becomes the run's when no other
    // attempt finished first; the last run to finish builds the items.
    void SetupRun(Step& step, unsigned slot, uint32_t run, bool backup);
    // Sets up count triangles from first on, in lanes where the tier has them.
    static void SetupBatch(const DrawData& d, uint32_t first, uint32_t count, CornerSetup lanes,
                           std::vector<SetupTriangle>& out);
    void Bin(const Step& step, BinScratch& scratch, const SetupTriangle& t, uint32_t triangle);
    // Sets up again a run whose worker has held it too long: Done, Later (some may become so), or None.
    enum class BackupResult { Done, Later, None };
    BackupResult BackupRun(Step& step, unsigned slot);
    RunOutput* TakeOutput();
    // Under mutex_: the run outputs of a step no worker is in any more go back to the pool.
    void ReturnOutputs(Step& step);
    void BuildItems(Step& step);
    // The step's items, from its tiles' weights (entries and fills, total entries in all):
    // returns how many tiles only fills touch.
    uint64_t AddItems(Step& step, uint64_t total);
    // The worker that set up the most of the tile's entries.
    unsigned Owner(Step& step, uint32_t tile);
    // An item for the worker to do: of its own queue while there are, else of another's; or kNoItem.
    static constexpr uint32_t kNoItem = UINT32_MAX;
    uint32_t TakeItem(Step& step, unsigned slot);
    bool AllTaken(const Step& step) const;
    // True when this call landed the item (an item done twice lands once).
    bool DoItem(Step& step, uint32_t index, unsigned slot);
    void DirectItem(Step& step, const Item& item);
    // The fills of the step in rows rowBegin..rowEnd-1 of the tile.
    void FillTile(const Step& step, int32_t tile, int32_t rowBegin, int32_t rowEnd);
    bool PrivateItem(Step& step, uint32_t index, unsigned slot);
    void ShadeEntries(const Step& step, const Item& item, const RenderTarget& target);
    // Does again an item of the oldest step whose worker has held it too long.
    BackupResult BackupOne(unsigned slot);
    // Returns once the steps before seq have landed (or enough() holds), doing items again meanwhile.
    void WaitForLanding(uint64_t seq, unsigned slot, const std::function<bool()>& enough);
    // Under mutex_: the data of landed draws that no worker reads any more become spare.
    void ReclaimDrawData();
    void Completed(uint64_t seq);
    void ItemLanded(Step& step, uint64_t seq, const Item& item);
    void ItemsLanded(Step& step, uint64_t seq);
    // Under mutex_: whether the step's items may follow the step before tile by tile.
    bool FollowsTiles(const Step& before, const Step& after);
    // Returns once the step before seq has landed the items of the tile, doing items again meanwhile.
    void WaitForTile(const Step& before, uint64_t seq, int32_t tile, unsigned slot);
    // Waits until enough() holds, working meanwhile when no other waiting thread does.
    void HelpUntil(const std::function<bool()>& enough);

    unsigned slots_;
    // An item held this long by one worker is done again by an idle one: longer than a heavy
    // tile takes, shorter than a preempted thread waits for its core.
    int64_t takeover_;
    std::vector<BinScratch> scratch_;      // per slot: 0 for a waiting thread, 1.. for the workers
    std::vector<TileBuffer> tileBuffers_;  // one per slot
    Step ring_[kRing];
    std::atomic<uint64_t> published_{0}, done_{0};
    Progress progress_;
    std::atomic<bool> helping_{false};
    std::mutex mutex_;  // the pending step, lastWrite_, drawData_, spare_
    std::unordered_map<const BitMap*, uint64_t> lastWrite_;  // the last step writing each bitmap
    std::vector<std::unique_ptr<DrawData>> drawData_;
    // The data of finished draws, the latest last: the next draw fills memory that is mapped
    // and in cache.
    std::vector<DrawData*> spare_;
    std::mutex outputsMutex_;  // taken after mutex_ when both are held
    std::vector<std::unique_ptr<RunOutput>> outputs_;
    std::vector<RunOutput*> spareOutputs_;
    // Under mutex_: the buffers two steps write, as FollowsTiles compares them.
    struct Written {
        uintptr_t base;  // screen row 0
        size_t stride;   // in 4-byte elements
        int32_t y0, y1;  // screen rows
    };
    std::vector<Written> writesBefore_, writesAfter_;
    ThreadPool pool_;   // last: its workers use everything above
};

}  // namespace host::raster
