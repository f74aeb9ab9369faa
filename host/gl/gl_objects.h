// The OpenGL driver's contexts and textures, behind the interface's opaque handles.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gl/gl_device.h"
#include "host/w3d/driver.h"
#include "host/w3d/texture_chain.h"
#include "platform/graphics.h"
#include "platform/warp3d.h"

namespace host::gl {

// Kept at power-of-two sizes, as the software rasterizer keeps its textures.
struct GlTexture {
    GLuint name = 0;
    uint32_t format = 0;
    uint32_t width = 0, height = 0;            // of level 0 as kept
    uint32_t imageWidth = 0, imageHeight = 0;  // of level 0 as given
    bool buildsMipmaps = false;
    // Per level of the kept chain down to 1x1: in the texture object; handed over, rather than
    // made; to be made from the level above before drawing.
    std::vector<bool> present, given, owed;
    // Per level: the decoded texels of a given level while levels below it are owed.
    std::vector<std::vector<uint32_t>> decoded;
    host::w3d::FirstLevelBytes firstLevel;
};

// What a context drew into one bitmap (at one y offset): a colour texture in a framebuffer
// object with the context's depth buffer, rows top-down as in the bitmap. Its pixels land in
// the bitmap only when a reader asks, on wait idle, and when the context goes.
struct GlSurface {
    BitMap* bitmap = nullptr;
    int32_t yOffset = 0;
    GLuint framebuffer = 0, color = 0;
    enum class Content {
        Unknown,  // must take the bitmap's pixels before drawing over them
        Same,     // what the bitmap shows
        Newer,    // drawn or cleared since the bitmap last got its pixels
    } content = Content::Unknown;
    bool onlyCleared = false;  // newer by one clear of the whole region, to clearValue
    uint32_t clearValue = 0;   // 0xAARRGGBB
    // The bitmap's memory when the surface took its pixels or gave them: other memory is unknown.
    const uint32_t* pixels = nullptr;
    uint32_t bitmapWidth = 0, bitmapHeight = 0;
};

// Drawing goes to the surface of the draw region, of the size of the bitmap the context was
// made with (its depth buffer's size).
struct GlContext : W3D_Context {
    using W3D_Context::W3D_Context;

    const GlDevice* device = nullptr;
    uint32_t width = 0, height = 0;
    GLuint depth = 0, white = 0;
    bool hasDepth = false;
    std::vector<std::unique_ptr<GlSurface>> surfaces;
    GlSurface* current = nullptr;  // of the draw region, once made
};

inline GlContext& AsGl(W3D_Context& context) { return static_cast<GlContext&>(context); }
inline GlTexture* AsGl(W3D_Texture* texture) { return reinterpret_cast<GlTexture*>(texture); }
inline const GlTexture* AsGl(const W3D_Texture* texture) { return reinterpret_cast<const GlTexture*>(texture); }

}  // namespace host::gl
