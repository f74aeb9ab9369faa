// The OpenGL driver's context operations; the interface checks for null contexts before these.
#pragma once
#include "host/gl/gl_objects.h"

namespace host::gl {

// On null, *error holds W3D_ILLEGALINPUT or W3D_NOMEMORY; error itself may be null.
W3D_Context* CreateContext(const GlDevice& device, const TagItem* tags, uint32_t* error);
void DestroyContext(GlContext& c);
int32_t AllocDepthBuffer(GlContext& c);
int32_t FreeDepthBuffer(GlContext& c);
int32_t ClearDepthBuffer(GlContext& c, double value);
int32_t SetState(GlContext& c, uint32_t state, uint32_t action);
int32_t SetBlendMode(GlContext& c, uint32_t source, uint32_t destination);
void SetDepthCompare(GlContext& c, uint32_t mode);
// A null color or depth leaves that buffer alone.
int32_t ClearBuffers(GlContext& c, const W3D_Color* color, const double* depth);
// A null scissor opens the whole overlap again; bitmap is kept by pointer and must outlive its
// use.
void SetDrawRegion(GlContext& c, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor);
int32_t SetVertexArray(GlContext& c, void* array, uint32_t stride, uint32_t format);
// Fewer than three indices succeed without drawing, once the arguments pass the check.
int32_t DrawElements(GlContext& c, uint32_t primitive, uint32_t indexType, uint32_t count, const void* indices);

}  // namespace host::gl
