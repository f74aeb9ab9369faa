#include "host/raster/fetch_stage.h"

#include <algorithm>
#include <cstring>

#include "host/raster/hand_over.h"
#include "platform/warp3d.h"

namespace host::raster {

namespace {

constexpr uint32_t kChunkVertices = 512;
constexpr uint32_t kChunkIndices = 16384;
// Beyond this many unused records between the least and the greatest index, the corners are
// fetched one by one instead of the records between them.
constexpr uint32_t kSparseSlack = 4096;

}  // namespace

// On the baseline instruction set an unsigned minimum takes several steps that each wait for
// the last: signed ones, on indices shifted by half the range, in lanes that run side by side,
// take half the time.
void IndexRange(const uint32_t* indices, size_t count, uint32_t& least, uint32_t& greatest) {
    constexpr size_t kApart = 16;
    constexpr uint32_t kHalf = 0x80000000u;
    int32_t lanesLeast[kApart], lanesGreatest[kApart];
    std::fill(lanesLeast, lanesLeast + kApart, INT32_MAX);
    std::fill(lanesGreatest, lanesGreatest + kApart, INT32_MIN);
    size_t n = 0;
    for (; n + kApart <= count; n += kApart)
        for (size_t k = 0; k < kApart; ++k) {
            const int32_t index = int32_t(indices[n + k] ^ kHalf);
            lanesLeast[k] = std::min(lanesLeast[k], index);
            lanesGreatest[k] = std::max(lanesGreatest[k], index);
        }
    for (; n < count; ++n) {
        const int32_t index = int32_t(indices[n] ^ kHalf);
        lanesLeast[0] = std::min(lanesLeast[0], index);
        lanesGreatest[0] = std::max(lanesGreatest[0], index);
    }
    least = uint32_t(*std::min_element(lanesLeast, lanesLeast + kApart)) ^ kHalf;
    greatest = uint32_t(*std::max_element(lanesGreatest, lanesGreatest + kApart)) ^ kHalf;
}

void Queue(const DrawJob& job, QueuedDraw& d) {
    const size_t corners = size_t(job.triangleCount) * 3;
    d.source = job.indices;
    d.wideIndices = job.indexType == W3D_INDEX_ULONG;
    d.handedOver = false;
    if (job.handOver != nullptr) {
        job.handOver->Into(d);
    } else {
        // The vertices never outnumber the corners by more than kSparseSlack, so the fetch only
        // resizes within the capacity.
        d.indices.resize(corners);
        d.vertices.reserve(corners + kSparseSlack);
        d.positions.reserve(corners + kSparseSlack);
    }
    const size_t indexChunks = d.handedOver ? 0 : (corners + kChunkIndices - 1) / kChunkIndices;
    d.chunkLeast.resize(indexChunks);
    d.chunkGreatest.resize(indexChunks);
    d.records = job.vertices;
    d.stride = job.stride;
    d.perspective = job.perspective;
    d.triangleCount = job.triangleCount;
    d.flat = !job.gouraud;
    d.cull = job.cull;
    d.target = job.target;
    d.pipeline = job.pipeline;
    d.content = ContentOf(*job.bitmap, job.target.yOffset);
}

void FetchStage::Start(const QueuedDraw& d) {
    indexChunks_ = uint32_t(d.chunkLeast.size());
    nextIndexChunk_.store(0);
    indexChunksDone_.store(0);
    vertexPlan_.store(d.handedOver);  // with nothing left to fetch
    chunks_ = 0;
    nextChunk_.store(0);
    chunksDone_.store(0);
}

// Only a claimed chunk touches d: the draw cannot end, nor d serve another draw, before it is in.
void FetchStage::TakeChunks(QueuedDraw& d, Progress& progress) {
    for (uint32_t chunk; (chunk = nextIndexChunk_.fetch_add(1)) < indexChunks_;) {
        CopyIndices(d, chunk);
        if (indexChunksDone_.fetch_add(1) + 1 == indexChunks_) PlanVertices(d, progress);
    }
    if (!vertexPlan_.load()) return;
    for (uint32_t chunk; (chunk = nextChunk_.fetch_add(1)) < chunks_;) {
        const uint32_t count = static_cast<uint32_t>(d.vertices.size());
        const uint32_t first = chunk * kChunkVertices, last = std::min(count, first + kChunkVertices);
        if (d.perCorner) {
            for (uint32_t n = first; n < last; ++n)
                FetchSnapped(d.records + size_t(d.indices[n]) * d.stride, d.perspective, d.vertices[n], d.positions[n]);
        } else {
            FetchSnappedRun(d.records + (size_t(d.base) + first) * d.stride, d.stride, last - first, d.perspective,
                            d.vertices.data() + first, d.positions.data() + first);
        }
        if (chunksDone_.fetch_add(1) + 1 == chunks_) progress.Advance();
    }
}

void FetchStage::CopyIndices(QueuedDraw& d, uint32_t chunk) {
    const size_t first = size_t(chunk) * kChunkIndices, last = std::min(d.indices.size(), first + kChunkIndices);
    uint32_t* to = d.indices.data();
    if (d.wideIndices) {
        std::memcpy(to + first, static_cast<const uint32_t*>(d.source) + first, (last - first) * sizeof(uint32_t));
    } else {
        const auto* words = static_cast<const uint8_t*>(d.source);
        for (size_t n = first; n < last; ++n) {
            uint16_t index;
            std::memcpy(&index, words + 2 * n, sizeof index);
            to[n] = index;
        }
    }
    IndexRange(to + first, last - first, d.chunkLeast[chunk], d.chunkGreatest[chunk]);
}

void FetchStage::PlanVertices(QueuedDraw& d, Progress& progress) {
    uint32_t least = UINT32_MAX, greatest = 0;
    for (size_t chunk = 0; chunk < d.chunkLeast.size(); ++chunk) {
        least = std::min(least, d.chunkLeast[chunk]);
        greatest = std::max(greatest, d.chunkGreatest[chunk]);
    }
    const size_t corners = d.indices.size();
    d.perCorner = uint64_t(greatest) - least >= corners + kSparseSlack;
    d.base = d.perCorner ? 0 : least;
    d.vertices.resize(d.perCorner ? corners : size_t(greatest - least) + 1);  // within the capacity
    d.positions.resize(d.vertices.size());
    chunks_ = uint32_t((d.vertices.size() + kChunkVertices - 1) / kChunkVertices);
    vertexPlan_.store(true);
    progress.Advance();
}

}  // namespace host::raster
