// The vertex fetch stage: a draw's indices, and then the vertices they name, taken in chunk by
// chunk by whoever is free while the draw call waits, since the caller may change its arrays
// once the call returns; a draw of what its writer handed over (hand_over.h) comes fetched.
// What it leaves is plain data the set-up reads.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/raster/bitmap_content.h"
#include "host/raster/pixel_pipeline.h"
#include "host/raster/thread_pool.h"
#include "host/raster/triangle_setup.h"
#include "host/raster/vertex_fetch.h"

struct W3D_HandOver;

namespace host::raster {

// A draw call's arguments, as the context turns them into the renderer's terms.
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
    W3D_HandOver* handOver;  // claimed for this draw, or null: fetch
};

// A draw as queued: its state, and once fetched its indices and vertices.
struct QueuedDraw {
    // From the caller: first the indices from source, then the vertices from the records
    // base.. on, or with perCorner, one for each corner.
    const void* source = nullptr;
    bool wideIndices = false;  // 32-bit, else 16-bit
    const uint8_t* records = nullptr;
    uint32_t stride = 0;
    bool perspective = false;
    uint32_t triangleCount = 0;
    bool flat = false;
    Cull cull = Cull::None;
    RenderTarget target;
    PixelPipeline pipeline;
    std::shared_ptr<BitmapContent> content;

    // Fetched, or with handedOver, as the writer handed them over (hand_over.h).
    bool handedOver = false;
    std::vector<uint32_t> chunkLeast, chunkGreatest;  // of each chunk of indices
    std::vector<uint32_t> indices;
    bool perCorner = false;
    uint32_t base = 0;  // index of vertices[0] unless perCorner
    std::vector<ScreenVertex> vertices;
    std::vector<SnappedPosition> positions;  // of the vertices
};

// Takes the job in, with the hand-over it was claimed from, if any; every allocation the fetch
// needs is made here, where a failure reaches the caller.
void Queue(const DrawJob& job, QueuedDraw& d);

// The least and the greatest of count indices (at least one).
void IndexRange(const uint32_t* indices, size_t count, uint32_t& least, uint32_t& greatest);

// Who fetches which chunk: the indices' chunks, then once they are all in, the vertices'.
class FetchStage {
public:
    void Start(const QueuedDraw& d);
    // Takes chunks until none is left to take; the one that fetches the last of a kind advances
    // progress.
    void TakeChunks(QueuedDraw& d, Progress& progress);
    // Whether the vertices' chunks are known (all indices in), and whether all are in.
    bool Planned() const { return vertexPlan_.load(); }
    bool Done() const { return chunksDone_.load() == chunks_; }

private:
    void CopyIndices(QueuedDraw& d, uint32_t chunk);
    // Once all indices are in: which vertices to fetch, and in how many chunks.
    void PlanVertices(QueuedDraw& d, Progress& progress);

    uint32_t indexChunks_ = 0;
    std::atomic<uint32_t> nextIndexChunk_{0}, indexChunksDone_{0};
    std::atomic<bool> vertexPlan_{false};
    uint32_t chunks_ = 0;  // of vertices, once planned
    std::atomic<uint32_t> nextChunk_{0}, chunksDone_{0};
};

}  // namespace host::raster
