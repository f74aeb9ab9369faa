// Handing a batch to the rasterizer as it is written: the pieces that finish the batch's
// vertex records and indices give them to the driver there and then, while they are in the
// writing core's cache, and the draw call that follows takes them from the driver instead of
// reading the arrays again.
#pragma once
#include <cstdint>

struct W3D_Context;
struct W3D_HandOver;  // belongs to the rasterizer

struct HandOverIFace {
    // Starts handing over, for the next draw on the context, the records 0..vertexCount-1
    // (stride bytes apart) and the 32-bit indices 0..indexCount-1; any earlier hand-over on the
    // context ends. Null: the driver takes none, and nothing more is to be called.
    W3D_HandOver* (*Begin)(W3D_Context* context, const void* records, uint32_t stride, uint32_t vertexCount,
                           const uint32_t* indices, uint32_t indexCount);
    // From any thread, each record and each index once, as soon as it is final: from then on it
    // does not change until the context's next draw call. That draw takes what was handed over
    // only when it draws these very arrays and all of them were handed over; any other draw
    // reads its arrays as always.
    void (*Vertices)(W3D_HandOver* handOver, uint32_t first, uint32_t count);
    void (*Indices)(W3D_HandOver* handOver, uint32_t first, uint32_t count);
};

// Provided by the host before main; null hands nothing over.
extern HandOverIFace* IHandOver;
