// Draws on all cores, behind the caller's back. Each draw call takes its vertices and indices
// at once (converted once per vertex) and returns; the workers then set up and bin its
// triangles into screen tiles (runs of triangles as workers come free) and shade the tiles,
// each tile taking its fills and triangles in submission order. Fills wait for the next draw,
// whose pass over the tiles they join, and only a draw wakes the workers.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/raster/bitmap_content.h"
#include "host/raster/pixel_pipeline.h"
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
        // Filled in chunks by whoever is free while the draw call waits: from the records
        // base.. on, or with perCorner, one for each corner.
        const uint8_t* records = nullptr;
        uint32_t stride = 0;
        bool perspective = false;
        bool perCorner = false;
        std::vector<FetchedVertex> vertices;
        std::vector<uint32_t> indices;
        uint32_t base = 0;  // index of vertices[0] unless perCorner
        uint32_t triangleCount = 0;
        bool flat = false;
        Cull cull = Cull::None;
        RenderTarget target;
        PixelPipeline pipeline;
        std::shared_ptr<BitmapContent> content;
    };
    // A part of a tile: rows y0..y1-1 of it.
    struct Item {
        int32_t tile;
        int32_t y0, y1;
    };
    // Fills, then at most one draw: the unit the workers go through together.
    struct Step {
        std::atomic<uint64_t> seq{~uint64_t(0)};
        std::atomic<uint32_t> users{0};
        std::vector<Fill> fills;
        bool hasDraw = false;
        DrawData* draw = nullptr;  // stays readable after the step, for a worker that comes late
        int32_t tilesX = 0, tilesY = 0;
        uint32_t chunks = 0;  // of vertices to fetch
        std::atomic<uint32_t> nextChunk{0}, chunksDone{0};
        uint32_t runs = 0;
        std::atomic<uint32_t> nextRun{0}, runsDone{0};
        std::vector<uint32_t> weight;  // per tile
        std::vector<Item> items;
        std::atomic<bool> itemsReady{false};
        std::atomic<uint32_t> nextItem{0}, itemsDone{0};
        std::atomic<bool> emptyLanded{false};  // a step without items lands once
    };
    struct BinEntry {
        uint32_t run;       // the run of triangles it came from
        uint32_t triangle;  // index into the worker's triangles
    };
    // One cache line at least per worker: the vectors' ends move with every triangle.
    struct alignas(64) WorkerBins {
        uint64_t step = ~uint64_t(0);  // the step the bins hold
        std::vector<SetupTriangle> triangles;
        std::vector<std::vector<BinEntry>> tiles;  // per tile, in submission order
        std::vector<uint32_t> touched;             // tiles with entries
    };
    static constexpr uint32_t kRing = 8;

    // Under mutex_: the step being gathered, once its slot is free.
    Step& Pending(std::unique_lock<std::mutex>& lock);
    void Publish(std::unique_lock<std::mutex>& lock);
    void PrepareTiles(Step& step);
    // Works until nothing is left, or (for a thread that waits) until enough() holds.
    void Work(unsigned slot, const std::function<bool()>& enough);
    void WorkOn(Step& step, uint64_t seq, unsigned slot, const std::function<bool()>& enough);
    // Fetches chunks of the draw's vertices until none is left to take.
    void FetchChunks(Step& step, DrawData& d);
    void SetupRun(Step& step, uint64_t seq, unsigned slot, uint32_t run);
    void Bin(Step& step, WorkerBins& bins, uint32_t run, uint32_t triangle);
    void BuildItems(Step& step);
    void DoItem(Step& step, uint64_t seq, const Item& item);
    void Completed(uint64_t seq);
    // Waits until enough() holds, working meanwhile when no other waiting thread does.
    void HelpUntil(const std::function<bool()>& enough);

    // A slot's bins for the step: a step's set-up may run while the one before is still shaded.
    WorkerBins& Bins(unsigned slot, uint64_t seq) { return bins_[2 * slot + (seq & 1)]; }

    unsigned slots_;
    std::vector<WorkerBins> bins_;  // two per slot: 0 for a waiting thread, 1.. for the workers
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
    ThreadPool pool_;   // last: its workers use everything above
};

}  // namespace host::raster
