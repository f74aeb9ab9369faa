// Screen buffers: the bitmaps that take turns on view on our own screen, with the two
// messages that tell when a change of buffer has taken effect.
#pragma once
#include "platform/intuition.h"

namespace host::display {

ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags);
// Waits until the screen's presenting thread no longer reads any buffer.
void FreeScreenBuffer(Screen* screen, ScreenBuffer* buffer);
// Hands the buffer to the screen's presenting thread and returns. The safe message is replied
// once the buffer shown before is no longer read, the display message once this one is on
// view; a message without a reply port is not sent.
uint32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer);

}  // namespace host::display
