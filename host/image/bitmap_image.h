// A bitmap's pixels as a picture, read only once the drawing queued into it has landed: the
// one way captures, the tools and the tests read back what was drawn.
#pragma once
#include "host/image/png_file.h"
#include "platform/graphics.h"

namespace host {

// The part of the bitmap at (x, y), width x height, clipped to it; opaque, as shown frames are
// whatever alpha the drawing left (the clear colour's is 0).
Image ImageOfBitmap(const BitMap& bitmap, int x, int y, int width, int height);
inline Image ImageOfBitmap(const BitMap& bitmap) {
    return ImageOfBitmap(bitmap, 0, 0, int(bitmap.Width), int(bitmap.Height));
}

}  // namespace host
