// The OpenGL driver's table under the front; what reaches OpenGL runs on its thread. Drawing
// lands in a bitmap when someone reads it.
#include <SDL.h>

#include "host/gl/gl_context.h"
#include "host/gl/gl_probe.h"
#include "host/gl/gl_surface.h"
#include "host/gl/gl_texture.h"
#include "host/gl/gl_thread.h"
#include "host/gl/software_only.h"
#include "host/w3d/driver.h"

namespace {

using namespace host::gl;

// Null until Open succeeds, and null again after an Open that fails. RendererName and
// rendersInSoftware allow for that; the wrappers that dereference it need a successful Open first.
const GlDevice* device = nullptr;

host::w3d::DriverProbe Probe(bool onDisplay, bool cheap) {
    const char* videoDriver = onDisplay ? SDL_GetCurrentVideoDriver() : nullptr;
    // The cheap answer rests on environment and device checks: works, in software, no reason,
    // without ProbeGl running. When they do not show software only, the full probe follows.
    if (cheap && host::gl::OpenGlIsSoftwareOnly(onDisplay, videoDriver)) return {true, true, {}};
    // SDL names no driver before its video starts, and headless has none; both reach ProbeGl as an
    // empty name.
    const host::gl::GlProbe probe = host::gl::ProbeGl(onDisplay, videoDriver != nullptr ? videoDriver : "");
    return {probe.works, probe.software, probe.reason};
}

bool Open(bool onDisplay, std::string* reason) {
    device = OnGlThread([&] { return OpenGlDevice(onDisplay, reason); });
    return device != nullptr;
}

const std::string& RendererName() {
    static const std::string none;
    return device != nullptr ? device->renderer : none;
}

// Must not be called from work already on the OpenGL thread, and neither may the other wrappers
// that use OnGlThread: the waiting caller still holds the callers lock, so the nested call would
// never return.
W3D_Context* CreateContext(const host::w3d::ContextRequest& request, uint32_t* error) {
    return OnGlThread([&] { return host::gl::CreateContext(*device, request, error); });
}

void DestroyContextOp(W3D_Context& context) {
    OnGlThread([&] { DestroyContext(AsGl(context)); });
}

int32_t AllocZBuffer(W3D_Context& context) {
    return OnGlThread([&] { return AllocDepthBuffer(AsGl(context)); });
}

int32_t ClearZBuffer(W3D_Context& context, double value) {
    return OnGlThread([&] { return ClearDepthBuffer(AsGl(context), value); });
}

void WaitIdle(W3D_Context& context) {
    OnGlThread([&] { LandAll(AsGl(context)); });
}

int32_t ClearColorOp(W3D_Context& context, const W3D_Color& color) {
    return OnGlThread([&] { return ClearColor(AsGl(context), color); });
}

// The caller stays blocked while the draw call runs, so its index array need not be copied to
// cross threads.
int32_t DrawElementsOp(W3D_Context& context, uint32_t indexType, uint32_t count, const void* indices) {
    return OnGlThread([&] { return DrawElements(AsGl(context), indexType, count, indices); });
}

W3D_Texture* CreateTextureOp(const host::w3d::TextureRequest& request, int32_t* error) {
    return OnGlThread([&] { return CreateTexture(*device, request, error); });
}

void FreeTexture(W3D_Texture* texture) {
    OnGlThread([&] { DestroyTexture(*device, AsGl(texture)); });
}

// Reads two stored fields and makes no OpenGL call, so it skips the thread hop.
void ImageSize(const W3D_Texture* texture, uint32_t* width, uint32_t* height) {
    *width = AsGl(texture)->imageWidth;
    *height = AsGl(texture)->imageHeight;
}

int32_t UpdateLevel(W3D_Texture* texture, const void* image, int32_t level) {
    return OnGlThread([&] { return UpdateTextureLevel(*device, AsGl(texture), image, level); });
}

int32_t SetFilter(W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    return OnGlThread([&] { return SetTextureFilter(*device, AsGl(texture), minFilter, magFilter); });
}

}  // namespace

// Designated initialisers have to keep the order in which Driver declares its members. The
// freeZBuffer entry and the bitmaps pair are entered without OnGlThread and so start on the
// caller's thread.
extern const host::w3d::Driver host::w3d::kGlDriver = {
    .probe = Probe,
    .open = Open,
    .renderer = RendererName,
    .rendersInSoftware = [] { return device != nullptr && device->software; },
    .description = nullptr,
    .createContext = CreateContext,
    .destroyContext = DestroyContextOp,
    .allocZBuffer = AllocZBuffer,
    .freeZBuffer = [](W3D_Context& context) { return FreeDepthBuffer(AsGl(context)); },
    .clearZBuffer = ClearZBuffer,
    .waitIdle = WaitIdle,
    .clearColor = ClearColorOp,
    .drawElements = DrawElementsOp,
    .createTexture = CreateTextureOp,
    .freeTexture = FreeTexture,
    .imageSize = ImageSize,
    .updateTextureLevel = UpdateLevel,
    .setFilter = SetFilter,
    .bitmaps = {FinishGlWritesTo, ForgetGlContentOf},
};
