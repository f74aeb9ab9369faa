// Screen buffers: the bitmaps that take turns on view on our own screen, with the two
// messages that tell when a change of buffer has taken effect.
#pragma once
#include "platform/intuition.h"

namespace host::display {

ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags);
void FreeScreenBuffer(Screen* screen, ScreenBuffer* buffer);
// Puts the buffer on view, then replies its display message (it is on view) and its safe
// message (the buffer shown before it is no longer scanned out); a message without a reply
// port is not sent.
uint32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer);

}  // namespace host::display
