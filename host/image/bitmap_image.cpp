/*
 * Copies a clipped rectangle of a bitmap into an Image of its own, waiting for pending drawing
 * first and forcing alpha to full.
 */
#include "host/image/bitmap_image.h"

#include <algorithm>

#include "host/w3d/bitmap_sync.h"

namespace host {

Image ImageOfBitmap(const BitMap& bitmap, int x, int y, int width, int height) {
    // The size shrinks before the origin is clamped, since it needs the negative x: x -3 with
    // width 10 becomes x 0, width 7.
    width += std::min(x, 0), height += std::min(y, 0);
    x = std::max(x, 0), y = std::max(y, 0);
    // In 64 bits an origin past the right edge gives a negative width, and so an empty image,
    // instead of wrapping round.
    width = int(std::min<int64_t>(width, int64_t(bitmap.Width) - x));
    height = int(std::min<int64_t>(height, int64_t(bitmap.Height) - y));
    Image image;
    if (width <= 0 || height <= 0 || bitmap.Pixels == nullptr) return image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.pixels.resize(size_t(width) * height);
    // The rasterizer draws behind its calls, and the OpenGL driver into a framebuffer of its own.
    w3d::FinishWritesTo(&bitmap);
    for (int row = 0; row < height; ++row) {
        const uint32_t* source = bitmap.Pixels + size_t(y + row) * (bitmap.BytesPerRow / 4) + x;
        uint32_t* target = image.pixels.data() + size_t(row) * width;
        for (int column = 0; column < width; ++column) target[column] = source[column] | 0xff000000u;
    }
    return image;
}

}  // namespace host
