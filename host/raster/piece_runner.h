// Work cut into pieces that the calling thread and a few helpers take at once, each piece as
// it comes free: a large frame's copy into the shown surface, the engine's per-vertex stages.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "host/raster/thread_pool.h"

namespace host::raster {

class PieceRunner {
public:
    // Runs pieces on up to `threads` threads, the caller's among them (1: on the caller alone),
    // and on the caller alone where the process may run on fewer than four cores: there the
    // rasterizer's threads take them all, and helpers would only take turns with them. The
    // helpers' processor time counts in the role.
    PieceRunner(unsigned threads, FrameRole role);
    ~PieceRunner();
    PieceRunner(const PieceRunner&) = delete;
    PieceRunner& operator=(const PieceRunner&) = delete;

    unsigned Threads() const { return threads_; }
    // Calls work(piece) once for each piece 0..pieces-1, in any order and on any of the threads,
    // and returns once all calls have returned. While another caller's run lasts, a caller runs
    // its pieces alone.
    using Work = std::function<void(uint32_t piece)>;
    void Run(uint32_t pieces, const Work& work);

private:
    // Takes pieces of the current run until none is left.
    void Help();

    unsigned threads_;
    std::mutex running_;  // held by the run the helpers serve
    const Work* work_ = nullptr;
    // The current run's pieces in the high half, the next piece to take in the low half: whoever
    // takes one beyond the last reads nothing else, so a helper late for one run takes its piece
    // of the next as set up for it.
    std::atomic<uint64_t> next_{0};
    std::atomic<uint32_t> done_{0};
    Progress finished_;
    std::unique_ptr<ThreadPool> helpers_;  // last: its threads use the above
};

// The runner for work in pieces on behalf of the threads that call the rasterizer: the engine's
// per-vertex stages, the decoding of textures. As many threads as the rasterizer draws with.
PieceRunner& SharedPieces();

}  // namespace host::raster
