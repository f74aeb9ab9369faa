// The demo's own frame: its generated model and textures, loaded and drawn through the
// engine's pipeline (matrix stack, lighting, culling, clipping, batches, materials) as the
// demo draws each frame (its DrawFrame), into an off-screen bitmap through one rasterizer
// interface.
#pragma once
#include <cstdint>
#include <string>

#include "platform/warp3d.h"
#include "tools/common/offscreen_workspace.h"

struct Object;

// Where the build puts the demo's data.
std::string DemoModelPath();

class DemoModelReplay {
public:
    DemoModelReplay(Warp3DIFace* iface, BitMap* bitmap);
    ~DemoModelReplay();
    DemoModelReplay(const DemoModelReplay&) = delete;
    DemoModelReplay& operator=(const DemoModelReplay&) = delete;

    bool Ready() const { return model_ != nullptr; }
    // Frame n of the demo, as if n / 60 s had passed: buffer clear and depth half, light, view,
    // the turning model; then wait for idle.
    void Draw(unsigned n);
    W3D_Context* Context() const { return workspace_.context(); }

private:
    Warp3DIFace* iface_;
    OffscreenWorkspace workspace_;
    Object* model_ = nullptr;
};
