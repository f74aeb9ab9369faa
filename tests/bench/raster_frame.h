// A replayable frame like the demo's: a bumpy, normal-mapped model of about 100k triangles,
// 30 units in front of the eye, projected as the engine projects it, with a DXT1 colour texture
// and normal map (full mip chains, trilinear), the normal-mapped combiner, depth test and write
// with alternating depth halves, and alpha blending.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/warp3d.h"
#include "platform/workspace.h"

struct DemoFrame {
    uint32_t width = 0, height = 0;
    std::vector<DrawVertex> vertices[2];  // for depth scale -0.5 and +0.5
    std::vector<uint32_t> indices;
    uint32_t textureSize = 0;
    std::vector<std::vector<uint8_t>> colorLevels, normalLevels;  // DXT1, level 0 first
};

DemoFrame MakeDemoFrame(uint32_t width, uint32_t height);

// Drives one rasterizer interface through the engine's set-up and frames.
class FrameReplay {
public:
    FrameReplay(Warp3DIFace* iface, const DemoFrame& frame, BitMap* bitmap);
    ~FrameReplay();
    FrameReplay(const FrameReplay&) = delete;
    FrameReplay& operator=(const FrameReplay&) = delete;

    bool Ready() const { return context_ != nullptr; }
    // Frame n: colour clear, the depth half of frame n, the mesh batch, then wait for idle.
    void Draw(unsigned n);
    W3D_Context* Context() const { return context_; }

private:
    W3D_Texture* Upload(const std::vector<std::vector<uint8_t>>& levels);

    Warp3DIFace* iface_;
    const DemoFrame& frame_;
    W3D_Context* context_ = nullptr;
    W3D_Texture* color_ = nullptr;
    W3D_Texture* normal_ = nullptr;
};
