/*
 * Puts the engine's globals on a workspace held in an object and a context over a bitmap in
 * memory. Both constructors end in open(), which points the globals at the object before it calls
 * the engine and creates the context last. If that fails the context stays null, which ready()
 * reports, and destruction still works.
 */
#include "tools/common/offscreen_workspace.h"

#include "assets/textures.h"
#include "maths/maths.h"
#include "render/material.h"

W3D_Context* openOffscreenContext(Warp3DIFace* iface, BitMap* bitmap) {
    const TagItem tags[] = {{W3D_CC_BITMAP, reinterpret_cast<uintptr_t>(bitmap)},
                            {W3D_CC_YOFFSET, 0},
                            {W3D_CC_DRIVERTYPE, W3D_DRIVER_BEST},
                            {W3D_CC_FAST, 0},
                            {TAG_DONE, 0}};
    uint32_t error = 0;
    W3D_Context* context = iface->W3D_CreateContextTags(&error, tags);
    if (context == nullptr) return nullptr;
    for (uint32_t hint = W3D_HINT_FIRST; hint <= W3D_HINT_LAST; ++hint) iface->W3D_Hint(context, hint, W3D_H_NICEST);
    // The context exists by now, so it is destroyed here; the caller gets null and has nothing to
    // free.
    if (iface->W3D_AllocZBuffer(context) == W3D_NOZBUFFER) {
        iface->W3D_DestroyContext(context);
        return nullptr;
    }
    const double middle = 0.5;
    // The clear runs inside the hardware lock, once earlier drawing has finished, and the lock is
    // released before the context is handed out.
    iface->W3D_WaitIdle(context);
    iface->W3D_LockHardware(context);
    iface->W3D_ClearZBuffer(context, &middle);
    iface->W3D_UnLockHardware(context);
    return context;
}

void closeOffscreenContext(Warp3DIFace* iface, W3D_Context* context) {
    if (context == nullptr) return;
    iface->W3D_FreeZBuffer(context);
    iface->W3D_DestroyContext(context);
}

OffscreenWorkspace::OffscreenWorkspace(Warp3DIFace* iface, BitMap* bitmap, uint32_t capacity)
    : iface_(iface), vertices_(capacity), indices_(capacity) {
    open(bitmap);
}

OffscreenWorkspace::OffscreenWorkspace(Warp3DIFace* iface, uint32_t width, uint32_t height, uint32_t capacity)
    : iface_(iface), pixels_(size_t(width) * height), vertices_(capacity), indices_(capacity) {
    // The bitmap borrows the memory of pixels_, sized before this body runs; a row takes width * 4
    // bytes at 32 bits a pixel.
    ownBitmap_ = {width, height, width * 4, 32, pixels_.data()};
    open(&ownBitmap_);
}

void OffscreenWorkspace::open(BitMap* bitmap) {
    WS = &workspace_;
    IWarp3D = iface_;
    WS->vertices = vertices_.data();
    WS->indices = indices_.data();
    WS->vertexCapacity = WS->indexCapacity = uint32_t(vertices_.size());
    WS->width = bitmap->Width;
    WS->height = bitmap->Height;
    WS->depth = 32;
    // Points into workspace_ itself, so the object must stay where it was built.
    WS->stackTop = &WS->matrixStack[0];
    kovMatrixMode(0);
    kovFrustum(-1.7777778f, 1.7777778f, -1.0f, 1.0f, 1.0f, 3000.0f);
    WS->context = openOffscreenContext(iface_, bitmap);
}

// The globals may point elsewhere by now, and the KOV_Free calls take only an index, so they are
// set to this object again first. Textures and materials go while the context still exists.
OffscreenWorkspace::~OffscreenWorkspace() {
    WS = &workspace_;
    IWarp3D = iface_;
    freeTables();
    closeOffscreenContext(iface_, workspace_.context);
    WS = nullptr;
    IWarp3D = previous_;
}

void OffscreenWorkspace::freeTables() {
    for (uint32_t i = 0; i < workspace_.textureCount; ++i) KOV_FreeTexture(int32_t(i));
    for (uint32_t i = 0; i < workspace_.materialCount; ++i) KOV_FreeMaterial(int(i));
    // With the counts at 0 a second call frees nothing, as when the destructor follows an explicit
    // freeTables().
    workspace_.textureCount = workspace_.materialCount = workspace_.currentMaterial = 0;
}
