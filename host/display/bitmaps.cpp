// The graphics library: bitmaps, and the blit that puts a window-mode frame on view.
#include "host/display/bitmaps.h"

#include <algorithm>
#include <cstring>

#include "host/display/display_host.h"
#include "host/display/input.h"
#include "host/display/windows.h"
#include "host/w3d/bitmap_sync.h"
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
        // A desktop window: the rectangle goes on view at the inner area's top-left. The engine
        // draws into the same bitmap next, so only the copy out of it is waited for.
        window->surface->Present({source, sx, sy, width, height, nullptr, nullptr}, true);
        PumpInput();
        return;
    }
    BitMap* target = destination->BitMap;
    if (target == nullptr) return;
    host::w3d::FinishWritesTo(source);
    host::w3d::FinishWritesTo(target);
    host::w3d::ForgetContentOf(target);
    CopyRectangle(*source, sx, sy, *target, dx, dy, width, height);
}

}  // namespace

BitMap* AllocBitMap(uint32_t width, uint32_t height, uint32_t depth, uint32_t, BitMap*) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto* bitmap = static_cast<BitMap*>(IExec->AllocVec(sizeof(BitMap), MEMF_CLEAR));
    if (bitmap == nullptr) return nullptr;
    size_t bytes = size_t(width) * height * 4;
    bitmap->Pixels = static_cast<uint32_t*>(IExec->AllocVec(bytes, MEMF_ANY));
    if (bitmap->Pixels == nullptr) {
        IExec->FreeVec(bitmap);
        return nullptr;
    }
    // Cleared here, by one thread: a buffer shown before it is drawn shows black, and its pages
    // are in place before the rasterizer's workers all first write to them at once.
    std::memset(bitmap->Pixels, 0, bytes);
    host::w3d::ForgetContentOf(bitmap);  // it may have the address of one freed before
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BytesPerRow = width * 4;
    bitmap->Depth = depth;
    return bitmap;
}

void FreeBitMap(BitMap* bitmap) {
    if (bitmap == nullptr) return;
    host::w3d::FinishWritesTo(bitmap);
    host::w3d::ForgetContentOf(bitmap);
    IExec->FreeVec(bitmap->Pixels);
    IExec->FreeVec(bitmap);
}

}  // namespace host::display

GraphicsIFace* HostGraphicsInterface() {
    static GraphicsIFace face{{}, host::display::AllocBitMap, host::display::FreeBitMap,
                              host::display::BltBitMapRastPort};
    return &face;
}

const host::LibraryEntry host::kGraphicsLibrary = {"graphics.library", 54,
                                                   [] { return &HostGraphicsInterface()->base; }};
