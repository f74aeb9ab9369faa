// Work in pieces over the host's threads: the engine's per-vertex stages hand out ranges of a
// Sub's vertices at once instead of one after another, while the rasterizer's threads would
// otherwise wait for the draw call.
#pragma once
#include <cstdint>

struct ParallelIFace {
    // Calls work(data, piece) once for each piece 0..pieces-1, on the calling thread and the
    // host's others at once, in any order; returns once every call has returned.
    void (*RunPieces)(uint32_t pieces, void (*work)(void* data, uint32_t piece), void* data);
    // At most how many pieces run at once.
    uint32_t (*Threads)();
};

// Provided by the host before main; null runs every piece on the calling thread in turn.
extern ParallelIFace* IParallel;

// Vertices go out in parts from twice this many on, as waking the host's threads costs more
// below; then in parts of at least kFinestPart, small enough that the threads end at about the
// same time, and no more than kMostParts, so that a stage can keep a result per part in its own
// storage.
constexpr uint32_t kPartVertices = 2048;
constexpr uint32_t kFinestPart = 512;
constexpr uint32_t kMostParts = 64;

// Runs work(piece) for pieces 0..pieces-1 through IParallel, or in turn without it.
template <typename Work>
void runPieces(uint32_t pieces, const Work& work) {
    if (IParallel == nullptr || pieces <= 1) {
        for (uint32_t piece = 0; piece < pieces; piece++) work(piece);
        return;
    }
    IParallel->RunPieces(
        pieces, [](void* data, uint32_t piece) { (*static_cast<const Work*>(data))(piece); },
        const_cast<void*>(static_cast<const void*>(&work)));
}

// How many parts inParts makes of count vertices.
inline uint32_t partsOf(uint32_t count) {
    if (count < 2 * kPartVertices) return 1;
    const uint32_t threads = IParallel != nullptr ? IParallel->Threads() : 1;
    uint32_t parts = count / kFinestPart;
    if (parts > 4 * threads) parts = 4 * threads;
    if (parts > kMostParts) parts = kMostParts;
    return parts;
}

// Calls stage(part, first, count) for the partsOf(count) parts of the vertices 0..count-1, in
// order of their first vertex, each part once; returns how many parts there were.
template <typename Stage>
uint32_t inParts(uint32_t count, const Stage& stage) {
    const uint32_t parts = partsOf(count);
    runPieces(parts, [&](uint32_t part) {
        const uint32_t first = uint32_t(uint64_t(count) * part / parts);
        const uint32_t end = uint32_t(uint64_t(count) * (part + 1) / parts);
        stage(part, first, end - first);
    });
    return parts;
}
