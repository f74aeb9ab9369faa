// The software driver's context: the shared record, with the depth buffer and the renderer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/raster/hand_over.h"
#include "host/raster/renderer.h"
#include "host/w3d/driver.h"

namespace host::raster {

struct SoftContext : W3D_Context {
    using W3D_Context::W3D_Context;

    uint32_t depthWidth = 0, depthHeight = 0;  // the size of the bitmap the context was made with
    std::vector<float> depth;                  // empty while there is no depth buffer
    std::unique_ptr<Renderer> renderer;
    W3D_HandOver handOver;  // for the next draw
};

inline SoftContext& AsSoft(W3D_Context& context) { return static_cast<SoftContext&>(context); }

W3D_Context* CreateContext(const w3d::ContextRequest& request, uint32_t* error);
int32_t AllocDepthBuffer(SoftContext& context);
int32_t FreeDepthBuffer(SoftContext& context);
int32_t ClearDepthBuffer(SoftContext& context, float value);
int32_t ClearColor(SoftContext& context, const W3D_Color& color);
// Takes indexed independent triangles to draw and returns; they are drawn in order, later.
int32_t DrawElements(SoftContext& context, uint32_t indexType, uint32_t count, const void* indices);

}  // namespace host::raster
