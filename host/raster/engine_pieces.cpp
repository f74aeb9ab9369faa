// Work in pieces for the engine and the loading, on threads of the rasterizer's kind.
#include <memory>

#include "host/raster/piece_runner.h"
#include "host/raster/settings.h"
#include "platform/parallel.h"

namespace host::raster {

PieceRunner& SharedPieces() {
    // Made on first use, when the thread count setting is read; lives to the end of the process.
    static PieceRunner* runner = new PieceRunner(ThreadCountSetting(), FrameRole::Worker);
    return *runner;
}

namespace {

void RunPieces(uint32_t pieces, void (*work)(void* data, uint32_t piece), void* data) {
    SharedPieces().Run(pieces, [&](uint32_t piece) { work(data, piece); });
}

uint32_t Threads() { return SharedPieces().Threads(); }

ParallelIFace parallelInterface{RunPieces, Threads};

}  // namespace

}  // namespace host::raster

ParallelIFace* IParallel = &host::raster::parallelInterface;
