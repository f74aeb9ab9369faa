// The engine's surroundings without a display, for the tests, the tools and the benchmarks: a
// WorkSpace made current over a rasterizer context on a bitmap, opened as the demo opens its own.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/warp3d.h"
#include "platform/workspace.h"

// A context on bitmap as the demo opens one in a window: every hint nicest, a depth buffer
// cleared to the middle value. Null when either cannot be had.
W3D_Context* openOffscreenContext(Warp3DIFace* iface, BitMap* bitmap);
// Frees the context's depth buffer and the context; null is let be.
void closeOffscreenContext(Warp3DIFace* iface, W3D_Context* context);

// WS and IWarp3D while it lives, with the demo's projection and vertex and index buffers of
// `capacity` records each (0: none, for the loaders alone). On destruction the textures, the
// materials and the context go, WS is null again and IWarp3D what it was.
class OffscreenWorkspace {
public:
    // Over bitmap, which must outlive the workspace.
    OffscreenWorkspace(Warp3DIFace* iface, BitMap* bitmap, uint32_t capacity);
    // Over a 32-bit bitmap of its own.
    OffscreenWorkspace(Warp3DIFace* iface, uint32_t width, uint32_t height, uint32_t capacity);
    ~OffscreenWorkspace();
    OffscreenWorkspace(const OffscreenWorkspace&) = delete;
    OffscreenWorkspace& operator=(const OffscreenWorkspace&) = delete;

    bool ready() const { return workspace_.context != nullptr; }
    W3D_Context* context() const { return workspace_.context; }
    // Frees every texture and material, so that the next load starts from empty tables.
    void freeTables();

private:
    void open(BitMap* bitmap);

    Warp3DIFace* iface_;
    Warp3DIFace* previous_ = IWarp3D;
    std::vector<uint32_t> pixels_;  // for a bitmap of its own
    BitMap ownBitmap_{};
    std::vector<DrawVertex> vertices_;
    std::vector<uint32_t> indices_;
    WorkSpace workspace_{};
};
