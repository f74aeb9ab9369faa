// Draws on all cores: triangles are set up and binned into screen tiles in parallel (workers
// take runs of triangles as they come free), then tiles are shaded in parallel, each tile taking
// its triangles in submission order.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "host/raster/pixel_pipeline.h"
#include "host/raster/thread_pool.h"
#include "host/raster/triangle_setup.h"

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
};

class Renderer {
public:
    explicit Renderer(unsigned threads);

    void Draw(const DrawJob& job);
    // Fills rows y0..y1-1, columns x0..x1-1 of a pixel or depth buffer.
    void FillPixels(uint32_t* pixels, size_t stride, const ClipRect& rect, uint32_t value);
    void FillDepth(float* depth, size_t stride, const ClipRect& rect, float value);

private:
    // One cache line at least per worker: the vectors' ends move with every triangle.
    struct BinEntry {
        uint32_t run;       // the run of triangles it came from
        uint32_t triangle;  // index into the worker's triangles
    };
    struct alignas(64) WorkerBins {
        std::vector<SetupTriangle> triangles;
        std::vector<std::vector<BinEntry>> tiles;  // per tile, in submission order
    };

    void SetupAndBin(const DrawJob& job, unsigned worker, std::atomic<uint32_t>& nextRun);
    void Bin(WorkerBins& bins, uint32_t run, uint32_t triangle);
    void ShadeTiles(const DrawJob& job);
    template <typename T>
    void FillRect(T* buffer, size_t stride, const ClipRect& rect, T value);

    ThreadPool pool_;
    std::vector<WorkerBins> bins_;
    std::vector<uint32_t> runWorker_;  // which worker set up each run
    int32_t tilesX_ = 0, tilesY_ = 0;
};

}  // namespace host::raster
