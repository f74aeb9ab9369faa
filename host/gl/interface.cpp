// The Warp3D operations over OpenGL, as the engine calls them, forwarded to the context and
// texture code; those that reach OpenGL run on its thread. Index values are the caller's
// guarantee, as for the software rasterizer.
#include "host/gl/gl_context.h"
#include "host/gl/gl_surface.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_thread.h"
#include "host/gl/warp3d_gl.h"
#include "host/raster/argument_rules.h"
#include "host/raster/combiner.h"

namespace {

using namespace host::gl;

// Null until GlWarp3DInterface has found a device. Context and texture creation dereference it
// unchecked, so nothing may call them before that function has handed out the table.
const GlDevice* device = nullptr;

W3D_Context* CreateContextTags(uint32_t* error, const TagItem* tags) {
    return OnGlThread([&] { return CreateContext(*device, tags, error); });
}

void DestroyContextOp(W3D_Context* context) {
    if (context != nullptr) OnGlThread([&] { DestroyContext(*AsGl(context)); });
}

uint32_t Hint(W3D_Context* context, uint32_t mode, uint32_t) {
    bool known = context != nullptr && host::raster::ValidHint(mode);
    return static_cast<uint32_t>(known ? int32_t(W3D_SUCCESS) : int32_t(W3D_ILLEGALINPUT));
}

// Without a context the depth buffer operations answer W3D_NOZBUFFER, where WaitIdle and the state
// setters answer W3D_ILLEGALINPUT.
int32_t AllocZBuffer(W3D_Context* context) {
    return context ? OnGlThread([&] { return AllocDepthBuffer(*AsGl(context)); }) : W3D_NOZBUFFER;
}

// Runs on the caller's thread, unlike AllocZBuffer, so FreeDepthBuffer must not come to call
// OpenGL itself; such work would need OnGlThread here.
int32_t FreeZBuffer(W3D_Context* context) { return context ? FreeDepthBuffer(*AsGl(context)) : W3D_NOZBUFFER; }

// A null value clears to depth 0.0.
int32_t ClearZBuffer(W3D_Context* context, const double* value) {
    return context ? OnGlThread([&] { return ClearDepthBuffer(*AsGl(context), value ? *value : 0.0); }) : W3D_NOZBUFFER;
}

int32_t WaitIdle(W3D_Context* context) {
    if (context == nullptr) return W3D_ILLEGALINPUT;
    OnGlThread([&] { LandAll(*AsGl(context)); });
    return W3D_SUCCESS;
}

// Drawing lands when someone reads the bitmap: the lock has nothing to wait for.
int32_t LockHardware(W3D_Context* context) { return context ? W3D_SUCCESS : W3D_ILLEGALINPUT; }

void UnLockHardware(W3D_Context*) {}

int32_t SetStateOp(W3D_Context* context, uint32_t state, uint32_t action) {
    return context ? SetState(*AsGl(context), state, action) : W3D_ILLEGALINPUT;
}

int32_t SetBlendModeOp(W3D_Context* context, uint32_t source, uint32_t destination) {
    return context ? SetBlendMode(*AsGl(context), source, destination) : W3D_ILLEGALINPUT;
}

// Only checks the direction, and ValidFrontFace takes W3D_CCW alone; the context is left
// unchanged.
int32_t SetFrontFace(W3D_Context* context, uint32_t direction) {
    return context && host::raster::ValidFrontFace(direction) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

void SetZCompareMode(W3D_Context* context, uint32_t mode) {
    if (context) SetDepthCompare(*AsGl(context), mode);
}

int32_t ClearBuffersOp(W3D_Context* context, const W3D_Color* color, const double* depth, const uint32_t*) {
    return context ? OnGlThread([&] { return ClearBuffers(*AsGl(context), color, depth); }) : W3D_ILLEGALINPUT;
}

// The bitmap is checked on the caller's thread first, so a refused one leaves the context's draw
// region as it was.
int32_t SetDrawRegionOp(W3D_Context* context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor) {
    if (context == nullptr || !host::raster::ValidDrawBitmap(bitmap)) return W3D_ILLEGALINPUT;
    OnGlThread([&] { SetDrawRegion(*AsGl(context), bitmap, yOffset, scissor); });
    return W3D_SUCCESS;
}

int32_t InterleavedArray(W3D_Context* context, void* array, uint32_t stride, uint32_t format, uint32_t) {
    return context ? SetVertexArray(*AsGl(context), array, stride, format) : W3D_ILLEGALINPUT;
}

// The unit keeps the bare pointer, without ownership; FreeTexObj takes it out again. Unit numbers
// 0 and 1 are accepted, and 2 is refused before the array is indexed.
int32_t BindTexture(W3D_Context* context, uint32_t unit, W3D_Texture* texture) {
    if (context == nullptr || unit >= 2) return W3D_ILLEGALINPUT;
    AsGl(context)->units[unit] = AsGl(texture);
    return W3D_SUCCESS;
}

int32_t SetTextureBlendTags(W3D_Context* context, const TagItem* tags) {
    return context && host::raster::ParseCombiner(tags, AsGl(context)->combiner) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

// The caller is held until the draw has returned on the OpenGL thread, so the arguments captured
// by reference stay valid while it runs.
int32_t DrawElementsOp(W3D_Context* context, uint32_t primitive, uint32_t indexType, uint32_t count,
                       const void* indices) {
    return context ? OnGlThread([&] { return DrawElements(*AsGl(context), primitive, indexType, count, indices); })
                   : W3D_ILLEGALINPUT;
}

uint32_t Query(W3D_Context*, uint32_t query, uint32_t) { return host::raster::QueryAnswer(query); }

// CreateTexture reports into a local, so error may be null; when given, it is written on success
// too.
W3D_Texture* AllocTexObjTags(W3D_Context*, uint32_t* error, const TagItem* tags) {
    int32_t code = W3D_SUCCESS;
    W3D_Texture* texture = OnGlThread([&] { return CreateTexture(*device, tags, &code); });
    if (error != nullptr) *error = static_cast<uint32_t>(code);
    return texture;
}

void FreeTexObj(W3D_Context* context, W3D_Texture* texture) {
    if (texture == nullptr) return;
    // Units go to null before the texture is destroyed, or they would be left with a dangling
    // pointer. The loop does not stop at the first match, as one texture may be bound to both
    // units. With a null context no unit is cleared.
    if (context != nullptr)
        for (GlTexture*& unit : AsGl(context)->units)
            if (unit == AsGl(texture)) unit = nullptr;
    OnGlThread([&] { DestroyTexture(*device, AsGl(texture)); });
}

int32_t UpdateTexImage(W3D_Context*, W3D_Texture* texture, const void* image, int32_t level, const uint32_t*) {
    return OnGlThread([&] { return UpdateTextureLevel(*device, AsGl(texture), image, level); });
}

int32_t SetWrapMode(W3D_Context*, W3D_Texture* texture, uint32_t sMode, uint32_t tMode, const W3D_Color*) {
    return SetTextureWrap(AsGl(texture), sMode, tMode);
}

int32_t SetFilter(W3D_Context*, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    return OnGlThread([&] { return SetTextureFilter(*device, AsGl(texture), minFilter, magFilter); });
}

// Filled by position, so the order must follow the members of Warp3DIFace. The compiler catches a
// swap only where the signatures differ: AllocZBuffer and FreeZBuffer, for one, could change
// places unnoticed.
Warp3DIFace interface{
    {nullptr, 1},    CreateContextTags, DestroyContextOp, Hint,           AllocZBuffer,    FreeZBuffer,
    ClearZBuffer,    WaitIdle,          LockHardware,     UnLockHardware, SetStateOp,      SetBlendModeOp,
    SetFrontFace,    SetZCompareMode,   ClearBuffersOp,   SetDrawRegionOp, InterleavedArray, BindTexture,
    SetTextureBlendTags, DrawElementsOp, Query,           AllocTexObjTags, FreeTexObj,     UpdateTexImage,
    SetWrapMode,     SetFilter,
};

}  // namespace

namespace host::gl {

// Each call stores its answer in device, null included, and the table goes out only with a device
// behind it. The caller waits while reason is used on the other thread.
Warp3DIFace* GlWarp3DInterface(std::string* reason, bool onDisplay) {
    device = OnGlThread([&] { return OpenGlDevice(onDisplay, reason); });
    return device != nullptr ? &interface : nullptr;
}

// The result is a reference, so the empty string for the case without a device is static to
// outlive the call.
const std::string& GlRenderer() {
    static const std::string none;
    return device != nullptr ? device->renderer : none;
}

bool GlRendererIsSoftware() { return device != nullptr && device->software; }

}  // namespace host::gl
