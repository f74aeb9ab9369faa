// graphics: bitmaps and blitting.
#pragma once
#include "platform/types.h"

// Every bitmap holds 32-bit pixels 0xAARRGGBB, rows top to bottom.
struct BitMap {
    uint32_t Width;
    uint32_t Height;
    uint32_t BytesPerRow;
    uint32_t Depth;  // the depth asked for; storage is 32-bit whatever it says
    uint32_t* Pixels;
};

struct RastPort {
    ::BitMap* BitMap;
};

enum : uint32_t { BMF_CLEAR = 1, BMF_DISPLAYABLE = 2 };
enum : uint8_t { MINTERM_COPY = 0xC0 };

struct GraphicsIFace {
    Interface base;

    BitMap* (*AllocBitMap)(uint32_t width, uint32_t height, uint32_t depth, uint32_t flags, BitMap* friendBitMap);
    void (*FreeBitMap)(BitMap* bitmap);  // null allowed
    void (*BltBitMapRastPort)(BitMap* source, int32_t sourceX, int32_t sourceY, RastPort* destination,
                              int32_t destinationX, int32_t destinationY, int32_t width, int32_t height,
                              uint8_t minterm);
};

extern GraphicsIFace* IGraphics;
