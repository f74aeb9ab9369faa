#include "host/raster/bitmap_sync.h"

#include "host/raster/bitmap_content.h"
#include "host/raster/renderer_registry.h"

namespace host::raster {

void FinishWritesTo(const BitMap* bitmap) {
    if (bitmap != nullptr) FinishWritesOfAll(bitmap);
}

void ForgetContentOf(const BitMap* bitmap) { ForgetContent(bitmap); }

}  // namespace host::raster
