#include "host/raster/bitmap_sync.h"

namespace host::raster {

// Draws and clears complete before their calls return, and nothing is remembered of a
// bitmap's content, so there is nothing to wait for or forget yet.
void FinishWritesTo(const BitMap*) {}
void ForgetContentOf(const BitMap*) {}

}  // namespace host::raster
