// The workspace: the record, its buffers, the display, the rasterizer context and its fixed
// states, and the projection; and their teardown, which is also the failure path.
#include <cstdio>

#include "assets/textures.h"
#include "maths/maths.h"
#include "platform/picasso96.h"
#include "platform/wait_message.h"
#include "platform/workspace.h"
#include "render/material.h"

namespace {

constexpr uintptr_t kTrue = 1;
constexpr uint32_t kWindowInput = IDCMP_MOUSEBUTTONS | IDCMP_MOUSEMOVE | IDCMP_DELTAMOVE | IDCMP_VANILLAKEY;

// Tag data is an integer wide enough for a pointer; what it points at must outlive the call that
// reads the tags.
uintptr_t tag(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Tears down whatever has been opened so far, so a caller can leave with "return fail(...)" at any
// step. WS is null afterwards and must not be touched.
bool fail(const char* message) {
    KOV_CloseWorkSpace(message);
    return false;
}

// Asks the user for a mode of 16 to 32 bits with no practical limit on size. INVALID_ID as the
// answer sends KOV_OpenWorkSpace to the window path.
uint32_t requestMode() {
    const TagItem tags[] = {{P96MA_MaxWidth, 65535},
                            {P96MA_MaxHeight, 65535},
                            {P96MA_MinDepth, 16},
                            {P96MA_MaxDepth, 32},
                            {P96MA_WindowTitle, tag("Quorvex")},
                            {TAG_DONE, 0}};
    return IP96->p96RequestModeIDTags(tags);
}

W3D_Context* createContext(const TagItem* tags) {
    uint32_t error = 0;  // not looked at: a null context says it all
    return IWarp3D->W3D_CreateContextTags(&error, tags);
}

// Opens screen, buffers, ports, window and context in that order, each needing an earlier one.
// Each result is stored in WS or a global before it is tested, which is how the teardown behind
// fail() finds a half-finished set.
bool openScreenMode(uint32_t mode) {
    WS->width = IP96->p96GetModeIDAttr(mode, P96IDA_WIDTH);
    WS->height = IP96->p96GetModeIDAttr(mode, P96IDA_HEIGHT);
    WS->depth = IP96->p96GetModeIDAttr(mode, P96IDA_DEPTH);
    const TagItem screenTags[] = {{SA_Width, WS->width},     {SA_Height, WS->height},
                                  {SA_Depth, WS->depth},     {SA_DisplayID, mode},
                                  {SA_Type, PUBLICSCREEN},   {SA_Title, tag("Quorvex")},
                                  {TAG_DONE, 0}};
    WS->screen = IIntuition->OpenScreenTags(nullptr, screenTags);
    if (!WS->screen) return fail("Can't open screen");

    // Buffer 0 wraps the bitmap the screen already shows; the other two get bitmaps of their own.
    WS->buffers[0] = IIntuition->AllocScreenBuffer(WS->screen, nullptr, SB_SCREEN_BITMAP);
    WS->buffers[1] = IIntuition->AllocScreenBuffer(WS->screen, nullptr, 0);
    WS->buffers[2] = IIntuition->AllocScreenBuffer(WS->screen, nullptr, 0);
    if (!WS->buffers[0] || !WS->buffers[1] || !WS->buffers[2]) return fail("Can't alloc screen buffers");

    bool allPorts = true;
    // Every port is tried before the check below; the teardown skips the null ones.
    for (int n = 0; n < 3; ++n) {
        SafePort[n] = static_cast<MsgPort*>(IExec->AllocSysObjectTags(ASOT_PORT, nullptr));
        DispPort[n] = static_cast<MsgPort*>(IExec->AllocSysObjectTags(ASOT_PORT, nullptr));
        allPorts = allPorts && SafePort[n] && DispPort[n];
    }
    if (!allPorts) return fail("Can't alloc message ports for screen buffers");
    // A buffer's safe message says that the buffer shown before it is free again.
    for (int n = 0; n < 3; ++n) {
        WS->buffers[n]->sb_DBufInfo->dbi_DispMessage.mn_ReplyPort = DispPort[n];
        // (n + 2) % 3 is the buffer before n in the cycle: 0 gives 2, 1 gives 0, 2 gives 1. So
        // showing buffer 1 reports on SafePort[0], the port switchScreenBuffer waits on before it
        // draws in buffer 0 again.
        WS->buffers[n]->sb_DBufInfo->dbi_SafeMessage.mn_ReplyPort = SafePort[(n + 2) % 3];
    }

    // A borderless window covers the whole screen to receive input. GimmeZeroZero supplies the
    // inner mouse coordinates that KOV_CreateMouseRay reads, and RMBTrap turns the right button
    // into ordinary button messages instead of opening menus.
    const TagItem windowTags[] = {{WA_Width, uintptr_t(WS->screen->Width)},
                                  {WA_Height, uintptr_t(WS->screen->Height)},
                                  {WA_CustomScreen, tag(WS->screen)},
                                  {WA_GimmeZeroZero, kTrue},
                                  {WA_Activate, kTrue},
                                  {WA_Borderless, kTrue},
                                  {WA_RMBTrap, kTrue},
                                  {WA_IDCMP, kWindowInput},
                                  {WA_Flags, WFLG_REPORTMOUSE},
                                  {TAG_DONE, 0}};
    WS->window = IIntuition->OpenWindowTags(nullptr, windowTags);
    if (!WS->window) return fail("Can't open window");

    // Drawing starts on the screen's own bitmap; switchScreenBuffer moves the draw region to
    // another buffer at each switch.
    const TagItem contextTags[] = {{W3D_CC_MODEID, mode},
                                   {W3D_CC_BITMAP, tag(WS->screen->RastPort.BitMap)},
                                   {W3D_CC_YOFFSET, 0},
                                   {W3D_CC_DRIVERTYPE, W3D_DRIVER_BEST},
                                   {W3D_CC_FAST, 0},
                                   {TAG_DONE, 0}};
    WS->context = createContext(contextTags);
    if (!WS->context) return fail("Can't create W3D context");
    return true;
}

// Opens a window on the desktop and an off-screen bitmap to draw in, which switchWindowBuffer
// copies to the window. No screen buffers or ports are made here, so the teardown has none to
// release in this mode.
bool openWindowMode() {
    // The lock keeps the screen from closing while its size is read and the window is opened.
    WS->screen = IIntuition->LockPubScreen("Workbench");
    // Without the desktop there is no size to open a window with.
    if (!WS->screen) return fail("Can't open window");
    uintptr_t sw = uintptr_t(WS->screen->Width), sh = uintptr_t(WS->screen->Height);
    // The inner area starts at two thirds of the desktop, multiplied before dividing to keep the
    // integer precision: 1920 x 1080 gives 1280 x 720.
    const TagItem windowTags[] = {{WA_InnerWidth, sw * 2 / 3},
                                  {WA_InnerHeight, sh * 2 / 3},
                                  {WA_MinWidth, 320},
                                  {WA_MinHeight, 180},
                                  {WA_MaxWidth, sw},
                                  {WA_MaxHeight, sh},
                                  {WA_GimmeZeroZero, kTrue},
                                  {WA_Activate, kTrue},
                                  {WA_DragBar, kTrue},
                                  {WA_SizeGadget, kTrue},
                                  {WA_SizeBBottom, kTrue},
                                  {WA_RMBTrap, kTrue},
                                  {WA_IDCMP, kWindowInput},
                                  {WA_Flags, WFLG_REPORTMOUSE},
                                  {TAG_DONE, 0}};
    WS->window = IIntuition->OpenWindowTags(nullptr, windowTags);
    // Unlocked before the window is tested, so that the lock is released on the failure path too.
    IIntuition->UnlockPubScreen("Workbench", WS->screen);
    if (!WS->window) return fail("Can't open window");

    // As large as the desktop, so the window can grow to its maximum without a new bitmap.
    bitmap = IGraphics->AllocBitMap(uint32_t(sw), uint32_t(sh), WS->depth, BMF_DISPLAYABLE, WS->window->RPort->BitMap);
    if (!bitmap) return fail("Can't alloc bitmap");

    // The context is bound to the off-screen bitmap, not to the window, so no mode is given.
    const TagItem contextTags[] = {{W3D_CC_BITMAP, tag(bitmap)},
                                   {W3D_CC_YOFFSET, 0},
                                   {W3D_CC_DRIVERTYPE, W3D_DRIVER_BEST},
                                   {W3D_CC_FAST, 0},
                                   {TAG_DONE, 0}};
    WS->context = createContext(contextTags);
    if (!WS->context) return fail("Can't create W3D context");
    return true;
}

// Waits for the message still due on the port, if any, then frees the port.
void freeBufferPort(MsgPort*& port, uint8_t& delivered) {
    // A null port was never allocated or is already freed, which makes a repeated call harmless.
    if (!port) return;
    // A zero flag means that ChangeScreenBuffer was called and its message has not been collected;
    // freeing the port now would leave the display replying to freed memory. The flag goes back to
    // 1 for the next workspace.
    if (!delivered) {
        WaitMessage(port);
        delivered = 1;
    }
    IExec->FreeSysObject(ASOT_PORT, port);
    port = nullptr;
}

}  // namespace

// Sets the states once per context, so the context must exist. The depth comparison is left out
// because KOV_ClearZBuffer changes it each frame.
void KOV_SetFixedStates() {
    W3D_Context* c = WS->context;
    IWarp3D->W3D_SetState(c, W3D_AUTOTEXMANAGEMENT, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_BLENDING, W3D_DISABLE);
    // Set while blending is off, so that enabling it later is enough: a source alpha of 0.25 then
    // gives 0.25 of the source plus 0.75 of what is there.
    IWarp3D->W3D_SetBlendMode(c, W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
    IWarp3D->W3D_SetState(c, W3D_CULLFACE, W3D_ENABLE);
    IWarp3D->W3D_SetFrontFace(c, W3D_CCW);
    IWarp3D->W3D_SetState(c, W3D_DITHERING, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_FOGGING, W3D_DISABLE);
    IWarp3D->W3D_SetState(c, W3D_GOURAUD, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_STATE_EXTRA_A, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_PERSPECTIVE, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_SPECULAR, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_TEXMAPPING, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_ZBUFFER, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_STATE_EXTRA_B, W3D_ENABLE);
    IWarp3D->W3D_SetState(c, W3D_STATE_EXTRA_C, W3D_ENABLE);
}

// Builds everything in dependency order. On false, the message has been printed, all that was
// opened is released and WS is null, so the caller has nothing to close.
bool KOV_OpenWorkSpace(uint32_t vertexCapacity, uint32_t indexCapacity) {
    // The cleared memory is what lets the teardown run after any failure: null pointers and zero
    // counts mark what was not reached.
    WS = static_cast<WorkSpace*>(IExec->AllocVec(sizeof(WorkSpace), MEMF_CLEAR));
    if (!WS) return fail("Can't alloc workspace");
    WS->vertices = static_cast<DrawVertex*>(IExec->AllocVec(size_t(vertexCapacity) * sizeof(DrawVertex), MEMF_CLEAR));
    if (!WS->vertices) return fail("Can't alloc coords");
    WS->vertexCapacity = vertexCapacity;
    WS->indices = static_cast<uint32_t*>(IExec->AllocVec(size_t(indexCapacity) * sizeof(uint32_t), MEMF_CLEAR));
    if (!WS->indices) return fail("Can't alloc indices");
    WS->indexCapacity = indexCapacity;
    // Starting values. The screen path replaces all three from the chosen mode; the window path
    // uses the depth for its bitmap, and width and height follow the window from the first buffer
    // switch on.
    WS->width = 2560;
    WS->height = 1440;
    WS->depth = 24;
    WS->stackDepth = 0;
    WS->stackTop = &WS->matrixStack[0];
    // Must come after stackTop is set: mode 0 copies stackTop into WS->matrix, which the matrix
    // functions dereference.
    kovMatrixMode(0);

    uint32_t mode = requestMode();
    if (mode == INVALID_ID) windowed = 1;
    // Both paths have already reported and cleaned up when they return false, so fail() is not
    // called again.
    if (!(windowed ? openWindowMode() : openScreenMode(mode))) return false;

    for (uint32_t hint = W3D_HINT_FIRST; hint <= W3D_HINT_LAST; ++hint) IWarp3D->W3D_Hint(WS->context, hint, W3D_H_NICEST);
    if (IWarp3D->W3D_AllocZBuffer(WS->context) == W3D_NOZBUFFER) return fail("Can't alloc zbuffer");
    // Set only after the allocation succeeded, as the teardown frees the depth buffer on this flag
    // alone.
    ZBuffer = 1;
    // The middle value that separates the two depth halves the frames take in turn.
    const double middle = 0.5;
    IWarp3D->W3D_WaitIdle(WS->context);
    IWarp3D->W3D_LockHardware(WS->context);
    // KOV_ClearZBuffer passes no depth value, so later frames rely on the comparison flipping
    // instead. A stored 0.2 loses to 0.7 under GEQUAL, and in the next frame that 0.7 loses to 0.3
    // under LEQUAL.
    IWarp3D->W3D_ClearZBuffer(WS->context, &middle);
    IWarp3D->W3D_UnLockHardware(WS->context);
    KOV_SetFixedStates();
    // Holds until the first KOV_ClearZBuffer picks GEQUAL or LEQUAL.
    IWarp3D->W3D_SetZCompareMode(WS->context, W3D_Z_GREATER);
    // With the near distance at 1, the bounds are the slopes of the view's edges; 1.7777778 is
    // 16:9, the ratio of the starting 2560 x 1440.
    kovFrustum(-1.7777778f, 1.7777778f, -1.0f, 1.0f, 1.0f, 3000.0f);
    return true;
}

// Releases in reverse order of dependency and accepts a partly built workspace. A null message
// closes silently, and with no workspace the message is all there is to do.
void KOV_CloseWorkSpace(const char* message) {
    if (message) std::puts(message);
    if (!WS) return;
    for (uint32_t i = 0; i < WS->materialCount; ++i) KOV_FreeMaterial(int(i));
    for (uint32_t i = 0; i < WS->textureCount; ++i) KOV_FreeTexture(int32_t(i));
    WS->materialCount = 0;
    WS->textureCount = 0;
    if (WS->vertices) {
        IExec->FreeVec(WS->vertices);
        WS->vertices = nullptr;
    }
    if (WS->indices) {
        IExec->FreeVec(WS->indices);
        WS->indices = nullptr;
    }
    // The depth buffer is freed through the context, so it has to go first.
    if (ZBuffer == 1) {
        IWarp3D->W3D_FreeZBuffer(WS->context);
        ZBuffer = 0;
    }
    // The context draws into the bitmaps released further down, so it is destroyed before them.
    if (WS->context) {
        IWarp3D->W3D_DestroyContext(WS->context);
        WS->context = nullptr;
    }
    // No port goes while the display may still send a message to it.
    for (int n = 0; n < 3; ++n) {
        freeBufferPort(SafePort[n], Safe[n]);
        freeBufferPort(DispPort[n], Disp[n]);
    }
    if (WS->buffers[0]) {
        // Back to the screen's own bitmap, with no message coming back.
        WS->buffers[0]->sb_DBufInfo->dbi_DispMessage.mn_ReplyPort = nullptr;
        WS->buffers[0]->sb_DBufInfo->dbi_SafeMessage.mn_ReplyPort = nullptr;
        // The ports are gone by now, which is why both reply ports were cleared before this
        // change. Buffers 1 and 2 are then off the display and can be freed.
        IIntuition->ChangeScreenBuffer(WS->screen, WS->buffers[0]);
    }
    for (int n = 0; n < 3; ++n) {
        if (WS->buffers[n]) {
            IIntuition->FreeScreenBuffer(WS->screen, WS->buffers[n]);
            WS->buffers[n] = nullptr;
        }
    }
    if (bitmap) {
        IGraphics->FreeBitMap(bitmap);
        bitmap = nullptr;
    }
    // The window goes before the screen, since a screen cannot close while a window is open on it.
    if (WS->window) {
        IIntuition->CloseWindow(WS->window);
        WS->window = nullptr;
    }
    if (WS->screen) {
        if (!windowed) IIntuition->CloseScreen(WS->screen);  // the desktop screen is only borrowed
        WS->screen = nullptr;
    }
    // Last, because the pointers and counts used above live in this record. Clearing WS turns a
    // second call into a plain return.
    IExec->FreeVec(WS);
    WS = nullptr;
    // Ready for a next workspace: the buffer cycle starts again and the mode is asked again.
    windowed = 0;
    // Buffer 0 is the screen's own bitmap and so the one on view when a screen opens, which makes
    // buffer 1 the next to work on. The mode flag is reset this late because the screen branch
    // above still reads it.
    workbuffer = 1;
    dispbuffer = 0;
}
