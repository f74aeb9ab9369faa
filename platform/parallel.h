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
