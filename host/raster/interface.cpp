// The software driver's table under the front. Draws and clears reach the bitmap later, in order; wait idle,
// the depth buffer's release and every change of a texture (which queued draws may still read)
// wait for them.
#include "host/raster/bitmap_content.h"
#include "host/raster/context.h"
#include "host/raster/description.h"
#include "host/raster/renderer_registry.h"
#include "host/raster/texture.h"
#include "host/w3d/driver.h"

namespace {

using namespace host::raster;

const std::string& Name() {
    static const std::string name = "soft";
    return name;
}

// The context leaves the live set before its memory goes, so that a later Begin with this pointer
// gets null instead of reaching freed storage. It is deleted as the SoftContext it is.
void DestroyContext(W3D_Context& context) {
    RefuseHandOvers(AsSoft(context));
    delete &AsSoft(context);
}

// Finishes this context's renderer alone, unlike the texture functions below.
void WaitIdle(W3D_Context& context) { AsSoft(context).renderer->Finish(); }

// The call names no context whose draws might use the texture, so it waits through FinishAll
// rather than on one renderer. The wait must come before the delete.
void FreeTexture(W3D_Texture* texture) {
    FinishAll();
    delete texture;
}

// Only reads the sizes, so it does not wait for queued draws.
void ImageSize(const W3D_Texture* texture, uint32_t* width, uint32_t* height) {
    *width = texture->imageWidth;
    *height = texture->imageHeight;
}

// Waiting first keeps draws queued earlier on the old image.
int32_t UpdateLevel(W3D_Texture* texture, const void* image, int32_t level) {
    FinishAll();
    return UpdateTextureLevel(texture, image, level);
}

// The same order as above: earlier draws end before the filters change.
int32_t SetFilter(W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    FinishAll();
    return SetTextureFilter(texture, minFilter, magFilter);
}

}  // namespace

// The lambdas turn the front's W3D_Context into the SoftContext that the functions behind them
// take; clearZBuffer also narrows its double to the float the depth clear takes. Functions whose
// signatures already fit are entered directly.
extern const host::w3d::Driver host::w3d::kSoftDriver = {
    .probe = nullptr,
    .open = nullptr,
    .renderer = Name,
    .rendersInSoftware = [] { return true; },
    .description = host::raster::Description,
    .createContext = CreateContext,
    .destroyContext = DestroyContext,
    .allocZBuffer = [](W3D_Context& c) { return AllocDepthBuffer(AsSoft(c)); },
    .freeZBuffer = [](W3D_Context& c) { return FreeDepthBuffer(AsSoft(c)); },
    .clearZBuffer = [](W3D_Context& c, double value) { return ClearDepthBuffer(AsSoft(c), static_cast<float>(value)); },
    .waitIdle = WaitIdle,
    .clearColor = [](W3D_Context& c, const W3D_Color& color) { return ClearColor(AsSoft(c), color); },
    .drawElements = [](W3D_Context& c, uint32_t indexType, uint32_t count,
                       const void* indices) { return DrawElements(AsSoft(c), indexType, count, indices); },
    .createTexture = CreateTexture,
    .freeTexture = FreeTexture,
    .imageSize = ImageSize,
    .updateTextureLevel = UpdateLevel,
    .setFilter = SetFilter,
    .bitmaps = {FinishWritesOfAll, ForgetContent},
};
