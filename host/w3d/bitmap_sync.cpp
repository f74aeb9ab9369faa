#include "host/w3d/bitmap_sync.h"

#include <atomic>

namespace host::w3d {

namespace {

// One for each driver there is, in the order they first drew; never taken back.
constexpr int kWriters = 2;
std::atomic<const BitmapWriter*> writers[kWriters];

}  // namespace

void FinishWritesTo(const BitMap* bitmap) {
    if (bitmap == nullptr) return;
    for (const auto& slot : writers)
        if (const BitmapWriter* writer = slot.load()) writer->finishWritesTo(bitmap);
}

void ForgetContentOf(const BitMap* bitmap) {
    for (const auto& slot : writers)
        if (const BitmapWriter* writer = slot.load()) writer->forgetContentOf(bitmap);
}

void ShareBitmapsWith(const BitmapWriter* writer) {
    for (auto& slot : writers) {
        const BitmapWriter* expected = nullptr;
        if (slot.compare_exchange_strong(expected, writer) || expected == writer) return;
    }
}

}  // namespace host::w3d
