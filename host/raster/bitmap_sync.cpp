#include "host/raster/bitmap_sync.h"

#include <atomic>

#include "host/raster/bitmap_content.h"
#include "host/raster/renderer_registry.h"

namespace host::raster {

namespace {

// The one other driver there is; set once, before it draws anything.
std::atomic<const BitmapWriter*> other{nullptr};

}  // namespace

void FinishWritesTo(const BitMap* bitmap) {
    if (bitmap == nullptr) return;
    FinishWritesOfAll(bitmap);
    if (const BitmapWriter* writer = other.load()) writer->finishWritesTo(bitmap);
}

void ForgetContentOf(const BitMap* bitmap) {
    ForgetContent(bitmap);
    if (const BitmapWriter* writer = other.load()) writer->forgetContentOf(bitmap);
}

void ShareBitmapsWith(const BitmapWriter* writer) { other.store(writer); }

}  // namespace host::raster
