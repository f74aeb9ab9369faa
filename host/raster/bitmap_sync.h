// The rasterizer may still be writing into a bitmap after its calls have returned, and may
// remember what it last left there. Whoever else reads or writes a bitmap's pixels (presenting,
// blits, capture, freeing) synchronises through these.
#pragma once
#include "platform/graphics.h"

namespace host::raster {

// Returns once every draw and clear queued into the bitmap has landed in its pixels.
void FinishWritesTo(const BitMap* bitmap);
// The bitmap's pixels were changed by someone else, or the bitmap is about to be freed: nothing
// the rasterizer remembers of its content holds any more. Call FinishWritesTo first.
void ForgetContentOf(const BitMap* bitmap);

// Another driver that draws into bitmaps behind its calls answers both as well, from any thread.
struct BitmapWriter {
    void (*finishWritesTo)(const BitMap* bitmap);
    void (*forgetContentOf)(const BitMap* bitmap);
};
void ShareBitmapsWith(const BitmapWriter* writer);

}  // namespace host::raster
