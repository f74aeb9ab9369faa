#include "host/raster/renderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/raster/vertex_fetch.h"
#include "platform/warp3d.h"

namespace host::raster {

namespace {

constexpr int kTileShift = 5;
constexpr int32_t kTileSize = 1 << kTileShift;
constexpr uint32_t kRunTriangles = 512;

uint32_t ReadIndex(const void* indices, uint32_t indexType, size_t n) {
    if (indexType == W3D_INDEX_UWORD) {
        uint16_t index;
        std::memcpy(&index, static_cast<const uint16_t*>(indices) + n, sizeof index);
        return index;
    }
    uint32_t index;
    std::memcpy(&index, static_cast<const uint32_t*>(indices) + n, sizeof index);
    return index;
}

// Whether some pixel centre of the box may lie inside all three edges (the corner that
// maximises each edge is tested).
bool MayCover(const SetupTriangle& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (const Edge& e : t.edges) {
        int64_t x = e.stepX > 0 ? x1 : x0, y = e.stepY > 0 ? y1 : y0;
        if (e.stepX * x + e.stepY * y + e.offset < 0) return false;
    }
    return true;
}

}  // namespace

Renderer::Renderer(unsigned threads) : pool_(threads), bins_(pool_.Size()) {}

void Renderer::Draw(const DrawJob& job) {
    const ClipRect& clip = job.target.clip;
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || job.triangleCount == 0) return;
    tilesX_ = (clip.x1 + kTileSize - 1) >> kTileShift;
    tilesY_ = (clip.y1 + kTileSize - 1) >> kTileShift;
    runWorker_.assign((job.triangleCount + kRunTriangles - 1) / kRunTriangles, 0);
    for (WorkerBins& bins : bins_) bins.triangles.clear();
    std::atomic<uint32_t> nextRun{0};
    pool_.Run([&](unsigned worker) { SetupAndBin(job, worker, nextRun); });
    ShadeTiles(job);
}

void Renderer::SetupAndBin(const DrawJob& job, unsigned worker, std::atomic<uint32_t>& nextRun) {
    WorkerBins& bins = bins_[worker];
    size_t tileCount = size_t(tilesX_) * tilesY_;
    if (bins.tiles.size() < tileCount) bins.tiles.resize(tileCount);
    for (auto& tile : bins.tiles) tile.clear();

    const uint32_t runs = static_cast<uint32_t>(runWorker_.size());
    for (uint32_t run = nextRun.fetch_add(1); run < runs; run = nextRun.fetch_add(1)) {
        runWorker_[run] = worker;
        uint32_t last = std::min(job.triangleCount, (run + 1) * kRunTriangles);
        for (uint32_t n = run * kRunTriangles; n < last; ++n) {
            const uint8_t* records[3];
            for (int i = 0; i < 3; ++i)
                records[i] = job.vertices + size_t(ReadIndex(job.indices, job.indexType, size_t(n) * 3 + i)) * job.stride;
            // Half the triangles face away: look at their positions only.
            float position[3][2];
            for (int i = 0; i < 3; ++i) std::memcpy(position[i], records[i] + kVertexX, sizeof position[i]);
            if (Dropped(position[0][0], position[0][1], position[1][0], position[1][1], position[2][0], position[2][1],
                        job.cull))
                continue;
            const uint8_t* colors = job.gouraud ? nullptr : records[0];
            ScreenVertex v[3];
            for (int i = 0; i < 3; ++i) v[i] = FetchVertex(records[i], colors ? colors : records[i], job.perspective);
            size_t before = bins.triangles.size();
            SetupTriangles(v[0], v[1], v[2], job.cull, job.target.clip, bins.triangles);
            for (size_t k = before; k < bins.triangles.size(); ++k) Bin(bins, run, static_cast<uint32_t>(k));
        }
    }
}

void Renderer::Bin(WorkerBins& bins, uint32_t run, uint32_t k) {
    const SetupTriangle& t = bins.triangles[k];
    int32_t tx0 = t.minX >> kTileShift, tx1 = t.maxX >> kTileShift;
    int32_t ty0 = t.minY >> kTileShift, ty1 = t.maxY >> kTileShift;
    bool single = tx0 == tx1 && ty0 == ty1;
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            int32_t px0 = std::max(t.minX, tx << kTileShift), py0 = std::max(t.minY, ty << kTileShift);
            int32_t px1 = std::min(t.maxX, ((tx + 1) << kTileShift) - 1);
            int32_t py1 = std::min(t.maxY, ((ty + 1) << kTileShift) - 1);
            if (single || MayCover(t, px0, py0, px1, py1)) bins.tiles[size_t(ty) * tilesX_ + tx].push_back({run, k});
        }
    }
}

void Renderer::ShadeTiles(const DrawJob& job) {
    std::atomic<int32_t> next{0};
    int32_t tileCount = tilesX_ * tilesY_;
    const uint32_t runs = static_cast<uint32_t>(runWorker_.size());
    pool_.Run([&](unsigned) {
        std::vector<size_t> cursor(bins_.size());
        for (int32_t tile = next.fetch_add(1, std::memory_order_relaxed); tile < tileCount;
             tile = next.fetch_add(1, std::memory_order_relaxed)) {
            bool empty = true;
            for (const WorkerBins& bins : bins_) empty &= bins.tiles[tile].empty();
            if (empty) continue;
            int32_t x0 = (tile % tilesX_) << kTileShift, y0 = (tile / tilesX_) << kTileShift;
            int32_t x1 = std::min(x0 + kTileSize, job.target.clip.x1), y1 = std::min(y0 + kTileSize, job.target.clip.y1);
            // Runs in submission order; each worker's entries are in run order already.
            std::fill(cursor.begin(), cursor.end(), 0);
            for (uint32_t run = 0; run < runs; ++run) {
                uint32_t worker = runWorker_[run];
                const WorkerBins& bins = bins_[worker];
                const std::vector<BinEntry>& entries = bins.tiles[tile];
                for (size_t& k = cursor[worker]; k < entries.size() && entries[k].run == run; ++k)
                    ShadeTriangle(bins.triangles[entries[k].triangle], job.pipeline, job.target, x0, y0, x1, y1);
            }
        }
    });
}

template <typename T>
void Renderer::FillRect(T* buffer, size_t stride, const ClipRect& rect, T value) {
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
    std::atomic<int32_t> next{rect.y0};
    pool_.Run([&](unsigned) {
        constexpr int32_t kRows = 16;
        for (int32_t y = next.fetch_add(kRows); y < rect.y1; y = next.fetch_add(kRows))
            for (int32_t row = y; row < std::min(y + kRows, rect.y1); ++row)
                std::fill(buffer + size_t(row) * stride + rect.x0, buffer + size_t(row) * stride + rect.x1, value);
    });
}

void Renderer::FillPixels(uint32_t* pixels, size_t stride, const ClipRect& rect, uint32_t value) {
    FillRect(pixels, stride, rect, value);
}

void Renderer::FillDepth(float* depth, size_t stride, const ClipRect& rect, float value) {
    FillRect(depth, stride, rect, value);
}

}  // namespace host::raster
