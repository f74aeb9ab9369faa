// The rasterizer may still be writing into a bitmap after its calls have returned, and may
// remember what it last left there. Whoever else reads or writes a bitmap's pixels (presenting,
// blits, capture, freeing) synchronises through these, with every driver that has drawn.
#pragma once
#include "platform/graphics.h"

namespace host::w3d {

// Returns once every draw and clear queued into the bitmap is in its pixels.
void FinishWritesTo(const BitMap* bitmap);
// The bitmap's pixels were changed by someone else, or the bitmap is about to be freed: nothing
// the rasterizer remembers of its content holds any more. Call FinishWritesTo first.
void ForgetContentOf(const BitMap* bitmap);

// A driver that draws into bitmaps behind its calls answers both, from any thread.
struct BitmapWriter {
    void (*finishWritesTo)(const BitMap* bitmap);
    void (*forgetContentOf)(const BitMap* bitmap);
};
// Before the driver draws anything; once is enough, again changes nothing.
void ShareBitmapsWith(const BitmapWriter* writer);

}  // namespace host::w3d
