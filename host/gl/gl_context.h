// The OpenGL driver's context operations, called on its thread with what the front let pass.
#pragma once
#include "host/gl/gl_objects.h"

namespace host::gl {

W3D_Context* CreateContext(const GlDevice& device, const w3d::ContextRequest& request, uint32_t* error);
void DestroyContext(GlContext& c);
int32_t AllocDepthBuffer(GlContext& c);
int32_t FreeDepthBuffer(GlContext& c);
int32_t ClearDepthBuffer(GlContext& c, double value);
int32_t ClearColor(GlContext& c, const W3D_Color& color);
int32_t DrawElements(GlContext& c, uint32_t indexType, uint32_t count, const void* indices);

}  // namespace host::gl
