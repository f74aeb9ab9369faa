// Bitmaps of 32-bit pixels, allocated through exec so that tests can make them fail.
#pragma once
#include "platform/graphics.h"

namespace host::display {

BitMap* AllocBitMap(uint32_t width, uint32_t height, uint32_t depth, uint32_t flags, BitMap* friendBitMap);
void FreeBitMap(BitMap* bitmap);

}  // namespace host::display
