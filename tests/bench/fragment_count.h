// How many pixels a frame's triangles cover: its draw calls are captured on their way to the
// rasterizer and drawn again, additively, one count per covered pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/warp3d.h"

struct CapturedDraw {
    std::vector<uint8_t> records;  // vertex records (W3D_DRAWVERTEX_BYTES each), from index 0
    std::vector<uint32_t> indices;
    bool cull = false;
};

// An interface that forwards every call to iface and keeps a copy of each draw in out.
Warp3DIFace* CapturingInterface(Warp3DIFace* iface, std::vector<CapturedDraw>* out);

// The covered pixels of the draws on a width x height bitmap (culling as captured, no depth test).
uint64_t CoveredPixels(uint32_t width, uint32_t height, const std::vector<CapturedDraw>& draws);
