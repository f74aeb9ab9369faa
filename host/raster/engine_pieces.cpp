// The engine's work in pieces, on threads of the rasterizer's kind, as many as it draws with.
#include <memory>

#include "host/raster/piece_runner.h"
#include "host/raster/settings.h"
#include "platform/parallel.h"

namespace host::raster {

namespace {

PieceRunner& Runner() {
    // Made on first use, when the thread count setting is read; lives to the end of the process.
    static PieceRunner* runner = new PieceRunner(ThreadCountSetting(), FrameRole::Worker);
    return *runner;
}

void RunPieces(uint32_t pieces, void (*work)(void* data, uint32_t piece), void* data) {
    Runner().Run(pieces, [&](uint32_t piece) { work(data, piece); });
}

uint32_t Threads() { return Runner().Threads(); }

ParallelIFace parallelInterface{RunPieces, Threads};

}  // namespace

}  // namespace host::raster

ParallelIFace* IParallel = &host::raster::parallelInterface;
