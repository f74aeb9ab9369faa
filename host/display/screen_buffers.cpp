/*
 * Allocates, frees and shows the bitmaps that a program flips between on a fullscreen screen. Each
 * ScreenBuffer sits inside a host record that also holds its pair of messages and remembers
 * whether the bitmap was allocated here. A change only queues the bitmap on the screen's surface,
 * whose thread replies the messages later.
 */
#include "host/display/screen_buffers.h"

#include <new>

#include "host/display/bitmaps.h"
#include "host/display/input.h"
#include "host/display/screens.h"

namespace host::display {

namespace {

struct HostScreenBuffer {
    ScreenBuffer buffer{};
    DBufInfo info{};
    bool ownsBitmap = false;
};

HostScreenBuffer* HostOf(ScreenBuffer* buffer) {
    // The record is the first member, so the two addresses are the same.
    return reinterpret_cast<HostScreenBuffer*>(buffer);
}

}  // namespace

ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags) {
    HostScreen* host = FindScreen(screen);
    if (host == nullptr || host->desktop) return nullptr;
    auto* buffer = new (std::nothrow) HostScreenBuffer;
    if (buffer == nullptr) return nullptr;
    buffer->buffer.sb_DBufInfo = &buffer->info;
    if (flags & SB_SCREEN_BITMAP) {
        buffer->buffer.sb_BitMap = screen->RastPort.BitMap;
    } else if (bitmap != nullptr) {
        buffer->buffer.sb_BitMap = bitmap;
    } else {
        // With neither the screen's bitmap nor one from the caller, a new bitmap takes the size
        // and depth of the screen's own.
        const BitMap& own = *screen->RastPort.BitMap;
        buffer->buffer.sb_BitMap = AllocBitMap(own.Width, own.Height, own.Depth, BMF_DISPLAYABLE, nullptr);
        buffer->ownsBitmap = true;
        if (buffer->buffer.sb_BitMap == nullptr) {
            delete buffer;
            return nullptr;
        }
    }
    return &buffer->buffer;
}

void FreeScreenBuffer(Screen* screen, ScreenBuffer* buffer) {
    if (buffer == nullptr) return;
    // The bitmap may still be on its way to the display.
    HostScreen* owner = FindScreen(screen);
    // Queued frames also point at the two messages inside this record, so the record as well as
    // the bitmap must outlive them.
    if (owner != nullptr && owner->surface) owner->surface->Finish();
    HostScreenBuffer* host = HostOf(buffer);
    if (host->ownsBitmap) FreeBitMap(buffer->sb_BitMap);
    delete host;
}

uint32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer) {
    HostScreen* host = FindScreen(screen);
    // The desktop screen has no surface, so a change on it returns 0 and queues nothing.
    if (host == nullptr || !host->surface || buffer == nullptr) return 0;
    const BitMap& bitmap = *buffer->sb_BitMap;
    DBufInfo& info = *buffer->sb_DBufInfo;
    // The presenting thread replies the messages when what they say has come true.
    host->surface->Present({&bitmap, 0, 0, int(bitmap.Width), int(bitmap.Height), &info.dbi_SafeMessage,
                            &info.dbi_DispMessage},
                           false);
    PumpInput();
    return 1;
}

}  // namespace host::display
