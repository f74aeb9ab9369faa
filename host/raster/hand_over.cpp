/*
 * Collects a writer's vertices, converted, and its indices, copied, range by range in arrays of
 * its own, and counts what has arrived. Beginning sizes the arrays and resets the counts; a draw's
 * claim then closes the hand-over and accepts it only if the arguments match and the counts are
 * full, after which the arrays are swapped into the queued draw. A mutex-guarded set of contexts
 * decides for which of them one may begin.
 */
#include "host/raster/hand_over.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "host/raster/context.h"
#include "host/raster/vertex_fetch.h"
#include "platform/warp3d.h"

void W3D_HandOver::Begin(const uint8_t* records, uint32_t stride, uint32_t vertexCount, const uint32_t* indices,
                         uint32_t indexCount, bool perspective) {
    // Closed until the storage is sized: if a resize throws, later ranges and claims are refused.
    open_ = false;
    records_ = records;
    stride_ = stride;
    source_ = indices;
    perspective_ = perspective;
    verticesIn_.store(0);
    indicesIn_.store(0);
    greatest_.store(0);
    indices_.resize(indexCount);
    vertices_.resize(vertexCount);
    positions_.resize(vertexCount);
    open_ = true;
}

// Ranges outside what was begun, or given once the hand-over has ended, are not taken; the
// draw then finds the hand-over incomplete, or ended, and fetches.
void W3D_HandOver::Vertices(uint32_t first, uint32_t count) {
    // Subtracting avoids overflow in first + count, and the test of first before it keeps the
    // difference from wrapping. With 10 vertices, first 8 and count 3 is refused, as 3 > 2.
    if (!open_ || count == 0 || first >= vertices_.size() || count > vertices_.size() - first) return;
    host::raster::FetchSnappedRun(records_ + size_t(first) * stride_, stride_, count, perspective_,
                                  vertices_.data() + first, positions_.data() + first);
    // Added after the conversion, so that a claim which reads the full count also sees the
    // finished vertices.
    verticesIn_.fetch_add(count);
}

void W3D_HandOver::Indices(uint32_t first, uint32_t count) {
    if (!open_ || count == 0 || first >= indices_.size() || count > indices_.size() - first) return;
    std::memcpy(indices_.data() + first, source_ + first, size_t(count) * sizeof(uint32_t));
    uint32_t least, greatest;
    host::raster::IndexRange(indices_.data() + first, count, least, greatest);
    // Raises the shared maximum: a failed exchange reloads seen, and the loop ends once the stored
    // value is at least this range's. It must precede the count below, or a full count could be
    // read with a stale maximum.
    for (uint32_t seen = greatest_.load(); seen < greatest && !greatest_.compare_exchange_weak(seen, greatest);) {
    }
    indicesIn_.fetch_add(count);
}

bool W3D_HandOver::Claim(const uint8_t* records, uint32_t stride, bool perspective, uint32_t indexType, uint32_t count,
                         const void* indices) {
    if (!open_) return false;
    // Closed whatever the answer, so one hand-over serves at most one draw.
    open_ = false;
    // The last test makes every index name a converted vertex: of 100 vertices, a greatest index
    // of 99 passes and 100 does not.
    return records == records_ && stride == stride_ && perspective == perspective_ && indexType == W3D_INDEX_ULONG &&
           indices == source_ && count == indices_.size() && indicesIn_.load() == indices_.size() &&
           verticesIn_.load() == vertices_.size() && greatest_.load() < vertices_.size();
}

// Each vertex lies at its own index here, hence base 0 and no fetch per corner.
void W3D_HandOver::Into(host::raster::QueuedDraw& d) {
    d.indices.swap(indices_);
    d.vertices.swap(vertices_);
    d.positions.swap(positions_);
    d.perCorner = false;
    d.base = 0;
    d.handedOver = true;
}

namespace host::raster {

namespace {

std::mutex liveMutex;
std::unordered_set<const W3D_Context*> live;

bool Live(const W3D_Context* context) {
    std::lock_guard lock(liveMutex);
    return live.count(context) != 0;
}

W3D_HandOver* Begin(W3D_Context* context, const void* records, uint32_t stride, uint32_t vertexCount,
                    const uint32_t* indices, uint32_t indexCount) {
    // Live looks the pointer up by address alone, so it must come before the cast and the read of
    // states below.
    if (context == nullptr || !Live(context) || records == nullptr || stride < W3D_DRAWVERTEX_BYTES ||
        (indices == nullptr && indexCount != 0))
        return nullptr;
    W3D_HandOver& handOver = AsSoft(*context).handOver;
    try {
        // The conversion depends on the perspective state, so it is recorded now; a draw with the
        // other setting fails in Claim.
        handOver.Begin(static_cast<const uint8_t*>(records), stride, vertexCount, indices, indexCount,
                       (context->states & W3D_PERSPECTIVE) != 0);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the draw fetches as ever
    }
    return &handOver;
}

void Vertices(W3D_HandOver* handOver, uint32_t first, uint32_t count) { handOver->Vertices(first, count); }

void Indices(W3D_HandOver* handOver, uint32_t first, uint32_t count) { handOver->Indices(first, count); }

HandOverIFace handOverInterface{Begin, Vertices, Indices};

}  // namespace

void AcceptHandOvers(SoftContext& context) {
    std::lock_guard lock(liveMutex);
    live.insert(&context);
}

void RefuseHandOvers(SoftContext& context) {
    std::lock_guard lock(liveMutex);
    live.erase(&context);
}

}  // namespace host::raster

HandOverIFace* IHandOver = &host::raster::handOverInterface;
