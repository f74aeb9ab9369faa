// Picasso96: the display-mode requester and mode attributes.
#pragma once
#include "platform/types.h"

enum : uint32_t { INVALID_ID = 0xffffffff };

enum : uint32_t {
    P96MA_MinDepth = 0x80010063,
    P96MA_MaxWidth = 0x80010064,
    P96MA_MaxHeight = 0x80010065,
    P96MA_MaxDepth = 0x80010066,
    P96MA_WindowTitle = 0x8001006a,
};

enum : uint32_t { P96IDA_WIDTH = 0, P96IDA_HEIGHT = 1, P96IDA_DEPTH = 2 };

struct P96IFace {
    Interface base;

    // A display mode id, or INVALID_ID when the user cancels or no mode fits.
    uint32_t (*p96RequestModeIDTags)(const TagItem* tags);
    uint32_t (*p96GetModeIDAttr)(uint32_t modeId, uint32_t attribute);
};

extern P96IFace* IP96;
