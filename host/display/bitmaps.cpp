// The graphics library: bitmaps, and the blit that puts a window-mode frame on view.
#include "host/display/bitmaps.h"

#include <algorithm>

#include "host/display/display_host.h"
#include "host/display/input.h"
#include "host/display/video.h"
#include "host/display/windows.h"
#include "platform/exec.h"

namespace host::display {

namespace {
// Larger than any display; keeps width x height x 4 far from overflow.
constexpr uint32_t kMaxSide = 16384;

void CopyRectangle(const BitMap& source, int32_t sx, int32_t sy, BitMap& target, int32_t dx, int32_t dy,
                   int32_t width, int32_t height) {
    // Clip against both bitmaps; a negative origin on either side shrinks the rectangle.
    int32_t skipX = std::max({0, -sx, -dx});
    int32_t skipY = std::max({0, -sy, -dy});
    sx += skipX, dx += skipX, width -= skipX;
    sy += skipY, dy += skipY, height -= skipY;
    width = int32_t(std::min<int64_t>({width, int64_t(source.Width) - sx, int64_t(target.Width) - dx}));
    height = int32_t(std::min<int64_t>({height, int64_t(source.Height) - sy, int64_t(target.Height) - dy}));
    if (width <= 0 || height <= 0) return;
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t* from = source.Pixels + size_t(sy + row) * (source.BytesPerRow / 4) + sx;
        uint32_t* to = target.Pixels + size_t(dy + row) * (target.BytesPerRow / 4) + dx;
        std::copy(from, from + width, to);
    }
}

void BltBitMapRastPort(BitMap* source, int32_t sx, int32_t sy, RastPort* destination, int32_t dx, int32_t dy,
                       int32_t width, int32_t height, uint8_t minterm) {
    // Only the plain copy is provided; the engine uses nothing else.
    if (source == nullptr || destination == nullptr || minterm != MINTERM_COPY) return;
    HostWindow* window = FindWindowOfRastPort(destination);
    if (window != nullptr && window->surface) {
        // A desktop window: the rectangle goes straight on view at the inner area's top-left.
        window->surface->Show(*source, sx, sy, width, height);
        if (Video* video = Video::Get()) video->FrameShown(*source, sx, sy, width, height);
        PumpInput();
        return;
    }
    if (destination->BitMap != nullptr) CopyRectangle(*source, sx, sy, *destination->BitMap, dx, dy, width, height);
}

}  // namespace

BitMap* AllocBitMap(uint32_t width, uint32_t height, uint32_t depth, uint32_t, BitMap*) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto* bitmap = static_cast<BitMap*>(IExec->AllocVec(sizeof(BitMap), MEMF_CLEAR));
    if (bitmap == nullptr) return nullptr;
    // Always cleared: a buffer shown before it is drawn shows black, not old memory.
    bitmap->Pixels = static_cast<uint32_t*>(IExec->AllocVec(size_t(width) * height * 4, MEMF_CLEAR));
    if (bitmap->Pixels == nullptr) {
        IExec->FreeVec(bitmap);
        return nullptr;
    }
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BytesPerRow = width * 4;
    bitmap->Depth = depth;
    return bitmap;
}

void FreeBitMap(BitMap* bitmap) {
    if (bitmap == nullptr) return;
    IExec->FreeVec(bitmap->Pixels);
    IExec->FreeVec(bitmap);
}

}  // namespace host::display

GraphicsIFace* HostGraphicsInterface() {
    static GraphicsIFace face{{}, host::display::AllocBitMap, host::display::FreeBitMap,
                              host::display::BltBitMapRastPort};
    return &face;
}
