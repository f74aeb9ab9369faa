// The OpenGL driver's contexts and textures, behind the interface's opaque handles.
#pragma once
#include <cstdint>
#include <vector>

#include "host/gl/gl_device.h"
#include "host/raster/combiner.h"
#include "platform/graphics.h"
#include "platform/warp3d.h"

namespace host::gl {

struct GlTexture {
    GLuint name = 0;
    uint32_t format = 0, width = 0, height = 0;
    bool buildsMipmaps = false;
    std::vector<bool> present;  // which levels of the chain down to 1x1 have been given
};

// Drawing goes to a framebuffer of the size of the bitmap the context was made with (its
// depth buffer's size), rows bottom-up; the draw region's bitmap gets its pixels when the
// hardware lock is released and on wait idle.
struct GlContext {
    const GlDevice* device = nullptr;
    uint32_t width = 0, height = 0;
    GLuint framebuffer = 0, color = 0, depth = 0, white = 0;
    bool hasDepth = false;
    BitMap* bitmap = nullptr;  // the draw region
    int32_t yOffset = 0;
    bool scissored = false;
    W3D_Scissor scissor{};
    const BitMap* holds = nullptr;  // whose pixels the framebuffer holds (null: nobody's)
    bool unlanded = false;          // drawn or cleared since the bitmap last got its pixels
    bool onlyCleared = false;       // and all of that one clear of the whole region, to clearValue
    uint32_t clearValue = 0;        // 0xAARRGGBB
    int locks = 0;
    uint32_t states = W3D_GOURAUD | W3D_PERSPECTIVE | W3D_TEXMAPPING;
    uint32_t depthCompare = W3D_Z_LEQUAL, source = W3D_SRC_ALPHA, destination = W3D_ONE_MINUS_SRC_ALPHA;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    GlTexture* units[2] = {};
    host::raster::Combiner combiner = host::raster::DefaultCombiner();
    std::vector<uint32_t> rows;  // staging for pixels between the bitmap and the framebuffer
};

inline GlContext* AsGl(W3D_Context* context) { return reinterpret_cast<GlContext*>(context); }
inline GlTexture* AsGl(W3D_Texture* texture) { return reinterpret_cast<GlTexture*>(texture); }

}  // namespace host::gl
