#include "host/display/band_copy.h"

#include <algorithm>

#include "host/raster/settings.h"

namespace host::display {

namespace {

// Below this a copy costs less than waking a helper (some 20 to 40 µs on a virtual machine).
constexpr size_t kSplitBytes = size_t(4) << 20;
// A copy saturates the memory's bandwidth with a few threads; more take cores from drawing.
constexpr unsigned kMostBands = 4;

}  // namespace

unsigned BandsFor(size_t bytes) {
    if (bytes < kSplitBytes) return 1;
    return std::clamp(host::raster::AllowedCores(), 1u, kMostBands);
}

BandCopy::BandCopy(unsigned bands) : bands_(std::max(bands, 1u)) {
    if (bands_ > 1)
        helpers_ = std::make_unique<host::raster::ThreadPool>(
            bands_, [this](unsigned) { Help(); }, host::FrameRole::Presenter);
}

BandCopy::~BandCopy() { helpers_.reset(); }

void BandCopy::Run(int rows, const Rows& copy) {
    if (rows <= 0) return;
    const uint32_t count = uint32_t(std::min<int>(int(bands_), rows));
    if (count == 1 || !helpers_) {
        copy(0, rows);
        return;
    }
    copy_ = &copy;
    rows_ = rows;
    done_.store(0);
    next_.store(uint64_t(count) << 32);
    helpers_->Wake(count - 1);
    Help();
    finished_.WaitUntil([&] { return done_.load() == count; });
}

void BandCopy::Help() {
    for (;;) {
        const uint64_t taken = next_.fetch_add(1);
        const uint32_t band = uint32_t(taken), count = uint32_t(taken >> 32);
        if (band >= count) return;
        const int first = int(int64_t(rows_) * band / count), end = int(int64_t(rows_) * (band + 1) / count);
        (*copy_)(first, end - first);
        if (done_.fetch_add(1) + 1 == count) finished_.Advance();
    }
}

}  // namespace host::display
