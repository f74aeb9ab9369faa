#include "host/display/screen_buffers.h"

#include <new>

#include "host/display/bitmaps.h"
#include "host/display/input.h"
#include "host/display/screens.h"
#include "host/display/video.h"
#include "host/exec/ports.h"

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

void Send(Message& message) {
    if (message.mn_ReplyPort != nullptr) host::ReplyMsg(&message);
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

void FreeScreenBuffer(Screen*, ScreenBuffer* buffer) {
    if (buffer == nullptr) return;
    HostScreenBuffer* host = HostOf(buffer);
    if (host->ownsBitmap) FreeBitMap(buffer->sb_BitMap);
    delete host;
}

uint32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer) {
    HostScreen* host = FindScreen(screen);
    if (host == nullptr || !host->surface || buffer == nullptr) return 0;
    const BitMap& bitmap = *buffer->sb_BitMap;
    // Presenting waits for the refresh, so once it returns the buffer is on view and the one
    // before it is no longer read.
    host->surface->Show(bitmap, 0, 0, int(bitmap.Width), int(bitmap.Height));
    if (Video* video = Video::Get()) video->FrameShown(bitmap, 0, 0, int(bitmap.Width), int(bitmap.Height));
    Send(buffer->sb_DBufInfo->dbi_DispMessage);
    Send(buffer->sb_DBufInfo->dbi_SafeMessage);
    PumpInput();
    return 1;
}

}  // namespace host::display
