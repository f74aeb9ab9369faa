// Intuition: screens, windows, screen buffers and input messages.
#pragma once
#include "platform/exec.h"
#include "platform/graphics.h"

struct Screen {
    int16_t Width;
    int16_t Height;
    ::RastPort RastPort;
    const char* Title;
};

struct Window {
    MsgPort* UserPort;   // input arrives here as IntuiMessages
    RastPort* RPort;     // the inner area (windows are opened gimme-zero-zero)
    int16_t GZZWidth;    // inner size, follows resizes
    int16_t GZZHeight;
    int16_t GZZMouseX;   // pointer, relative to the inner area
    int16_t GZZMouseY;
    Screen* WScreen;
};

// Input classes (WA_IDCMP bits and IntuiMessage Class).
enum : uint32_t {
    IDCMP_MOUSEBUTTONS = 0x8,
    IDCMP_MOUSEMOVE = 0x10,
    IDCMP_DELTAMOVE = 0x100000,
    IDCMP_VANILLAKEY = 0x200000,
};

struct IntuiMessage {
    Message ExecMessage;
    uint32_t Class;
    uint16_t Code;
    uint16_t Qualifier;
    int16_t MouseX;
    int16_t MouseY;
    Window* IDCMPWindow;
};

struct DBufInfo {
    Message dbi_SafeMessage;  // replied when the buffer shown before this one is no longer scanned out
    Message dbi_DispMessage;  // replied when this buffer is on view
};

struct ScreenBuffer {
    BitMap* sb_BitMap;
    DBufInfo* sb_DBufInfo;
};

enum : uint32_t { SB_SCREEN_BITMAP = 1 };

enum : uint32_t {
    SA_Width = 0x80000023,
    SA_Height = 0x80000024,
    SA_Depth = 0x80000025,
    SA_Title = 0x80000028,
    SA_Type = 0x8000002d,
    SA_DisplayID = 0x80000032,
};
enum : uint32_t { PUBLICSCREEN = 2 };

enum : uint32_t {
    WA_Width = 0x80000066,
    WA_Height = 0x80000067,
    WA_IDCMP = 0x8000006a,
    WA_Flags = 0x8000006b,
    WA_CustomScreen = 0x80000070,
    WA_MinWidth = 0x80000072,
    WA_MinHeight = 0x80000073,
    WA_MaxWidth = 0x80000074,
    WA_MaxHeight = 0x80000075,
    WA_InnerWidth = 0x80000076,
    WA_InnerHeight = 0x80000077,
    WA_SizeGadget = 0x80000081,
    WA_DragBar = 0x80000082,
    WA_Borderless = 0x80000088,
    WA_Activate = 0x80000089,
    WA_RMBTrap = 0x8000008a,
    WA_SizeBBottom = 0x8000008f,
    WA_GimmeZeroZero = 0x80000091,
};
enum : uint32_t { WFLG_REPORTMOUSE = 0x200 };

struct NewScreen;
struct NewWindow;

struct IntuitionIFace {
    Interface base;

    Screen* (*OpenScreenTags)(const NewScreen* newScreen, const TagItem* tags);
    void (*CloseScreen)(Screen* screen);
    Screen* (*LockPubScreen)(const char* name);
    void (*UnlockPubScreen)(const char* name, Screen* screen);
    Window* (*OpenWindowTags)(const NewWindow* newWindow, const TagItem* tags);
    void (*CloseWindow)(Window* window);
    ScreenBuffer* (*AllocScreenBuffer)(Screen* screen, BitMap* bitmap, uint32_t flags);
    void (*FreeScreenBuffer)(Screen* screen, ScreenBuffer* buffer);
    uint32_t (*ChangeScreenBuffer)(Screen* screen, ScreenBuffer* buffer);
};

extern IntuitionIFace* IIntuition;
