#include "host/raster/piece_runner.h"

#include <algorithm>

#include "host/raster/settings.h"

namespace host::raster {

namespace {

constexpr unsigned kFewestCores = 4;
// Some 20 µs: the runs of one frame's stages follow each other closer than that, and a helper
// that spins longer takes a core from the rasterizer's threads.
constexpr int kIdleSpins = 700;

}  // namespace

PieceRunner::PieceRunner(unsigned threads, FrameRole role)
    : threads_(AllowedCores() >= kFewestCores ? std::max(threads, 1u) : 1u) {
    if (threads_ > 1)
        helpers_ = std::make_unique<ThreadPool>(
            threads_, [this](unsigned) { Help(); }, role, kIdleSpins);
}

PieceRunner::~PieceRunner() { helpers_.reset(); }

void PieceRunner::Run(uint32_t pieces, const Work& work) {
    if (pieces == 0) return;
    std::unique_lock run(running_, std::defer_lock);
    if (pieces == 1 || !helpers_ || !run.try_lock()) {
        for (uint32_t piece = 0; piece < pieces; ++piece) work(piece);
        return;
    }
    work_ = &work;
    done_.store(0);
    next_.store(uint64_t(pieces) << 32);
    helpers_->Wake(std::min(pieces, threads_) - 1);
    Help();
    finished_.WaitUntil([&] { return done_.load() == pieces; });
}

void PieceRunner::Help() {
    for (;;) {
        const uint64_t taken = next_.fetch_add(1);
        const uint32_t piece = uint32_t(taken), pieces = uint32_t(taken >> 32);
        if (piece >= pieces) return;
        (*work_)(piece);
        if (done_.fetch_add(1) + 1 == pieces) finished_.Advance();
    }
}

}  // namespace host::raster
