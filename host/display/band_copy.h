// A frame copied into the shown surface in bands, by the presenting thread and a few helpers
// at once, so that no one thread copies a whole frame (at 3840x2160, 33 MB a frame).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/raster/thread_pool.h"

namespace host::display {

class BandCopy {
public:
    // Splits a copy into at most `bands` bands; 1 copies on the calling thread alone.
    explicit BandCopy(unsigned bands);
    ~BandCopy();
    BandCopy(const BandCopy&) = delete;
    BandCopy& operator=(const BandCopy&) = delete;

    // Calls copy(first, count) for bands of rows that together make rows 0..rows-1, each once,
    // from this thread and the helpers; returns once all are done. One caller at a time.
    using Rows = std::function<void(int first, int count)>;
    void Run(int rows, const Rows& copy);
    unsigned Bands() const { return bands_; }

private:
    // Takes bands of the current copy until none is left.
    void Help();

    unsigned bands_;
    const Rows* copy_ = nullptr;
    int rows_ = 0;
    // The current copy's bands in the high half, the next band to take in the low half: whoever
    // takes one beyond the last reads nothing else, so a helper late for one copy takes its
    // band of the next as set up for it.
    std::atomic<uint64_t> next_{0};
    std::atomic<uint32_t> done_{0};
    host::raster::Progress finished_;
    std::unique_ptr<host::raster::ThreadPool> helpers_;  // last: its threads use the above
};

// How many bands a copy of that many bytes pays for on this machine.
unsigned BandsFor(size_t bytes);

}  // namespace host::display
