// The Warp3D operations as the engine calls them, forwarded to the context and texture code.
// Draws and clears land later, in order; wait idle, the depth buffer's release and every change
// of a texture (which queued draws may still read) wait for them. Lock and unlock have nothing
// to wait for. Index values are the caller's guarantee: the rasterizer cannot know the length of
// the vertex array.
#include "host/raster/argument_rules.h"
#include "host/raster/context.h"
#include "host/raster/renderer_registry.h"
#include "host/raster/texture.h"
#include "host/raster/warp3d_host.h"

namespace {

using namespace host::raster;

W3D_Context* CreateContextTags(uint32_t* error, const TagItem* tags) { return CreateContext(tags, error); }

void DestroyContext(W3D_Context* context) { delete context; }

// Only validates: the hint's value is ignored and nothing is stored, so a known mode succeeds
// without any effect on drawing.
uint32_t Hint(W3D_Context* context, uint32_t mode, uint32_t) {
    bool known = context != nullptr && ValidHint(mode);
    return static_cast<uint32_t>(known ? int32_t(W3D_SUCCESS) : int32_t(W3D_ILLEGALINPUT));
}

// The depth buffer calls answer a null context with W3D_NOZBUFFER, where most others answer
// W3D_ILLEGALINPUT.
int32_t AllocZBuffer(W3D_Context* context) { return context ? AllocDepthBuffer(*context) : W3D_NOZBUFFER; }

int32_t FreeZBuffer(W3D_Context* context) {
    if (context == nullptr || context->depth.empty()) return W3D_NOZBUFFER;
    // Must come before the buffer goes, as queued draws may still test and write depths in it.
    // Afterwards depth is empty, so a second call returns W3D_NOZBUFFER.
    context->renderer->Quiesce();
    context->depth = {};
    return W3D_SUCCESS;
}

int32_t ClearZBuffer(W3D_Context* context, const double* value) {
    if (context == nullptr) return W3D_NOZBUFFER;
    // A null value clears to 0.0; a given one is narrowed from double to float.
    return ClearDepthBuffer(*context, value ? static_cast<float>(*value) : 0.0f);
}

int32_t WaitIdle(W3D_Context* context) {
    if (context == nullptr) return W3D_ILLEGALINPUT;
    context->renderer->Finish();
    return W3D_SUCCESS;
}

int32_t LockHardware(W3D_Context* context) { return context ? W3D_SUCCESS : W3D_ILLEGALINPUT; }

void UnLockHardware(W3D_Context*) {}

int32_t SetStateOp(W3D_Context* context, uint32_t state, uint32_t action) {
    return context ? SetState(*context, state, action) : W3D_ILLEGALINPUT;
}

int32_t SetBlendModeOp(W3D_Context* context, uint32_t source, uint32_t destination) {
    return context ? SetBlendMode(*context, source, destination) : W3D_ILLEGALINPUT;
}

int32_t SetFrontFaceOp(W3D_Context* context, uint32_t direction) {
    return context ? SetFrontFace(*context, direction) : W3D_ILLEGALINPUT;
}

// Returns nothing, so a null context is ignored silently.
void SetZCompareMode(W3D_Context* context, uint32_t mode) {
    if (context) SetDepthCompare(*context, mode);
}

// Null colour or depth pointers are passed on as they are, for ClearBuffers to interpret; the last
// argument is ignored.
int32_t ClearBuffersOp(W3D_Context* context, const W3D_Color* color, const double* depth, const uint32_t*) {
    return context ? ClearBuffers(*context, color, depth) : W3D_ILLEGALINPUT;
}

int32_t SetDrawRegionOp(W3D_Context* context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor) {
    return context ? SetDrawRegion(*context, bitmap, yOffset, scissor) : W3D_ILLEGALINPUT;
}

int32_t InterleavedArray(W3D_Context* context, void* array, uint32_t stride, uint32_t format, uint32_t) {
    return context ? SetVertexArray(*context, array, stride, format) : W3D_ILLEGALINPUT;
}

int32_t BindTextureOp(W3D_Context* context, uint32_t unit, W3D_Texture* texture) {
    return context ? BindTexture(*context, unit, texture) : W3D_ILLEGALINPUT;
}

int32_t SetTextureBlendTags(W3D_Context* context, const TagItem* tags) {
    // The && keeps a null context from being dereferenced. The tags are parsed straight into the
    // context's combiner, and a false result becomes W3D_ILLEGALINPUT.
    return context && ParseCombiner(tags, context->combiner) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

int32_t DrawElementsOp(W3D_Context* context, uint32_t primitive, uint32_t indexType, uint32_t count,
                       const void* indices) {
    return context ? DrawElements(*context, primitive, indexType, count, indices) : W3D_ILLEGALINPUT;
}

uint32_t Query(W3D_Context*, uint32_t query, uint32_t) { return QueryAnswer(query); }

W3D_Texture* AllocTexObjTags(W3D_Context*, uint32_t* error, const TagItem* tags) {
    // A local code gives CreateTexture somewhere to write even when the caller passes no error
    // pointer. It starts as success, and the caller's value is written on success too.
    int32_t code = W3D_SUCCESS;
    W3D_Texture* texture = CreateTexture(tags, &code);
    if (error != nullptr) *error = static_cast<uint32_t>(code);
    return texture;
}

// The order matters: draws finish first, then the context's units drop the pointer, then the
// texture is deleted. The loop runs over every unit because one texture may be bound to several. A
// null texture passes through harmlessly.
void FreeTexObj(W3D_Context* context, W3D_Texture* texture) {
    FinishAll();
    if (context != nullptr)
        for (W3D_Texture*& unit : context->units)
            if (unit == texture) unit = nullptr;
    delete texture;
}

// The wait comes before UpdateTextureLevel looks at its arguments, so even a call it rejects has
// waited. The context and the last argument are unused.
int32_t UpdateTexImage(W3D_Context*, W3D_Texture* texture, const void* image, int32_t level, const uint32_t*) {
    FinishAll();
    return UpdateTextureLevel(texture, image, level);
}

// The colour argument is ignored; only the two wrap modes reach the texture.
int32_t SetWrapMode(W3D_Context*, W3D_Texture* texture, uint32_t sMode, uint32_t tMode, const W3D_Color*) {
    FinishAll();
    return SetTextureWrap(texture, sMode, tMode);
}

int32_t SetFilter(W3D_Context*, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    FinishAll();
    return SetTextureFilter(texture, minFilter, magFilter);
}

// Entries are matched to the fields of Warp3DIFace by position, so their order must follow its
// declaration. The compiler catches only mismatched signatures: AllocZBuffer, FreeZBuffer,
// WaitIdle and LockHardware share one, and swapping them would build and misbehave.
Warp3DIFace interface{
    {nullptr, 1},    CreateContextTags, DestroyContext,  Hint,           AllocZBuffer,    FreeZBuffer,
    ClearZBuffer,    WaitIdle,          LockHardware,    UnLockHardware, SetStateOp,      SetBlendModeOp,
    SetFrontFaceOp,  SetZCompareMode,   ClearBuffersOp,  SetDrawRegionOp, InterleavedArray, BindTextureOp,
    SetTextureBlendTags, DrawElementsOp, Query,          AllocTexObjTags, FreeTexObj,     UpdateTexImage,
    SetWrapMode,     SetFilter,
};

}  // namespace

// Hands out the one static table, shared by all callers, who must not free it.
Warp3DIFace* HostWarp3DInterface() { return &interface; }

// The lambda captures nothing and returns the base part of that same table, so both ways in reach
// one object.
const host::LibraryEntry host::kWarp3DLibrary = {"Warp3D.library", 53, [] { return &interface.base; }};
