// The rasterizer context: the draw region, the depth buffer, the states and bindings.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/raster/argument_rules.h"
#include "host/raster/combiner.h"
#include "host/raster/renderer.h"
#include "platform/warp3d.h"

struct W3D_Context {
    BitMap* bitmap = nullptr;  // where drawing goes
    int32_t yOffset = 0;
    bool scissored = false;
    W3D_Scissor scissor{};

    uint32_t depthWidth = 0, depthHeight = 0;  // the size of the bitmap the context was made with
    std::vector<float> depth;                  // empty while there is no depth buffer

    uint32_t states = host::raster::kInitialStates;
    uint32_t depthCompare = host::raster::kInitialDepthCompare;
    uint32_t sourceFactor = host::raster::kInitialSourceFactor;
    uint32_t destinationFactor = host::raster::kInitialDestinationFactor;

    const uint8_t* vertices = nullptr;
    uint32_t vertexStride = 0;
    W3D_Texture* units[2] = {};
    host::raster::Combiner combiner = host::raster::DefaultCombiner();

    std::unique_ptr<host::raster::Renderer> renderer;
};

namespace host::raster {

W3D_Context* CreateContext(const TagItem* tags, uint32_t* error);
int32_t AllocDepthBuffer(W3D_Context& context);
int32_t ClearDepthBuffer(W3D_Context& context, float value);
int32_t SetState(W3D_Context& context, uint32_t state, uint32_t action);
int32_t SetBlendMode(W3D_Context& context, uint32_t source, uint32_t destination);
int32_t SetFrontFace(W3D_Context& context, uint32_t direction);
void SetDepthCompare(W3D_Context& context, uint32_t mode);
int32_t ClearBuffers(W3D_Context& context, const W3D_Color* color, const double* depth);
int32_t SetDrawRegion(W3D_Context& context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor);
int32_t SetVertexArray(W3D_Context& context, void* array, uint32_t stride, uint32_t format);
int32_t BindTexture(W3D_Context& context, uint32_t unit, W3D_Texture* texture);
// Takes indexed independent triangles to draw and returns; they land in order, later.
int32_t DrawElements(W3D_Context& context, uint32_t primitive, uint32_t indexType, uint32_t count,
                     const void* indices);

}  // namespace host::raster
