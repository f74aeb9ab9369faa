// Each frame's buffer switch and depth clear: show what was drawn, point the rasterizer at
// the next buffer, clear its colour and flip the depth half instead of clearing depth.
#include <algorithm>

#include "platform/wait_message.h"
#include "platform/workspace.h"

Message* WaitMessage(MsgPort* port) {
    Message* message;
    while (!(message = IExec->GetMsg(port))) IExec->Wait(1u << port->mp_SigBit);
    return message;
}

namespace {

void switchScreenBuffer() {
    // At most one change is pending: the buffer passed last time must be on view first.
    if (!Disp[dispbuffer]) {
        WaitMessage(DispPort[dispbuffer]);
        Disp[dispbuffer] = 1;
    }
    IIntuition->ChangeScreenBuffer(WS->screen, WS->buffers[workbuffer]);
    Disp[workbuffer] = 0;
    Safe[dispbuffer] = 0;
    dispbuffer = workbuffer;
    workbuffer = (workbuffer + 1) % buffercount;
    if (!Safe[workbuffer]) {
        WaitMessage(SafePort[workbuffer]);
        Safe[workbuffer] = 1;
    }
    IWarp3D->W3D_SetDrawRegion(WS->context, WS->buffers[workbuffer]->sb_BitMap, 0, nullptr);
}

void switchWindowBuffer() {
    // The inner size, never beyond the bitmap (the desktop size) the frame is drawn in.
    WS->width = std::min(uint32_t(WS->window->GZZWidth), bitmap->Width);
    WS->height = std::min(uint32_t(WS->window->GZZHeight), bitmap->Height);
    IGraphics->BltBitMapRastPort(bitmap, 0, 0, WS->window->RPort, 0, 0, int32_t(WS->width), int32_t(WS->height),
                                 MINTERM_COPY);
    IWarp3D->W3D_SetDrawRegion(WS->context, bitmap, 0, nullptr);
}

}  // namespace

void KOV_SwitchBuffer() {
    if (windowed) {
        switchWindowBuffer();
    } else {
        switchScreenBuffer();
    }
}

void KOV_ClearZBuffer() {
    const W3D_Color clear{0.5f, 0.5f, 0.55f, 0.0f};
    IWarp3D->W3D_LockHardware(WS->context);
    IWarp3D->W3D_ClearBuffers(WS->context, &clear, nullptr, nullptr);
    IWarp3D->W3D_UnLockHardware(WS->context);
    ztrick = -ztrick;
    IWarp3D->W3D_SetZCompareMode(WS->context, ztrick > 0.0f ? W3D_Z_GEQUAL : W3D_Z_LEQUAL);
}
