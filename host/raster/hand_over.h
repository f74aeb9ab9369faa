// A batch handed over by its writer (platform/hand_over.h), kept in the form the fetch stage
// leaves: the writer's threads convert each record and copy each index as they finish it, and
// the context's next draw moves that form into its queued draw instead of fetching, when it
// draws exactly what was handed over.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "host/raster/fetch_stage.h"
#include "platform/hand_over.h"

struct W3D_HandOver {
    // Anew, for records[0..vertexCount-1] and indices[0..indexCount-1]; the earlier one ends.
    // Sizes the storage: may throw bad_alloc.
    void Begin(const uint8_t* records, uint32_t stride, uint32_t vertexCount, const uint32_t* indices,
               uint32_t indexCount, bool perspective);
    // From the writer's threads, each range once.
    void Vertices(uint32_t first, uint32_t count);
    void Indices(uint32_t first, uint32_t count);
    // Ends the hand-over: whether a draw of these arguments draws what was handed over, every
    // record and index of it, converted as it converts them. Then Into gives it.
    bool Claim(const uint8_t* records, uint32_t stride, bool perspective, uint32_t indexType, uint32_t count,
               const void* indices);
    // Swaps the claimed form with d's fetched one, whose storage serves the next hand-over.
    void Into(host::raster::QueuedDraw& d);

private:
    bool open_ = false;
    const uint8_t* records_ = nullptr;
    uint32_t stride_ = 0;
    const uint32_t* source_ = nullptr;
    bool perspective_ = false;
    std::atomic<uint64_t> verticesIn_{0}, indicesIn_{0};
    std::atomic<uint32_t> greatest_{0};  // of the indices handed over
    std::vector<uint32_t> indices_;
    std::vector<host::raster::ScreenVertex> vertices_;
    std::vector<host::raster::SnappedPosition> positions_;
};

namespace host::raster {

struct SoftContext;

// Hand-overs reach only the live contexts of this driver.
void AcceptHandOvers(SoftContext& context);
void RefuseHandOvers(SoftContext& context);

}  // namespace host::raster
