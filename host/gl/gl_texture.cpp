/*
 * Makes and updates texture objects kept at power-of-two sizes, with their mipmap chains.
 * CreateTexture and UpdateTextureLevel both go through Upload, which sends a level either as
 * compressed blocks or as decoded texels and may leave smaller levels owed. CompleteLevels makes
 * the owed levels from the decoded texels held back for it, so it has to run before a draw that
 * samples them. After either, SetMaxLevel limits sampling to the levels that are there. Uploading
 * binds on texture unit 0 and leaves the texture bound.
 */
#include "host/gl/gl_texture.h"

#include <algorithm>
#include <new>

#include "host/w3d/texel_formats.h"
#include "host/w3d/texture_chain.h"

namespace host::gl {

namespace {

// A value that is neither nearest nor linear between mipmaps becomes plain linear, which for
// minification samples level 0 alone.
GLint Filter(uint32_t filter) {
    if (filter == W3D_NEAREST) return GL_NEAREST;
    if (filter == W3D_LINEAR_MIP_LINEAR) return GL_LINEAR_MIPMAP_LINEAR;
    return GL_LINEAR;
}

void TexImage(const Gl& gl, size_t level, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    gl.TexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
}

// Counts levels without a gap from level 0: present levels 0, 1 and 3 give a maximum of 1. A
// mipmapped texture with a hole in its range would be incomplete and not sample properly. The
// texture has to be bound.
void SetMaxLevel(const Gl& gl, const GlTexture& t) {
    int usable = 0;
    while (usable < int(t.present.size()) && t.present[size_t(usable)]) ++usable;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(usable - 1, 0));
}

// One level into the texture object; false when OpenGL refuses it. DXT1 blocks of a texture
// kept at its own size go up as they are where hardware samples them; every other level is
// decoded and kept, and its levels below owed, as the software rasterizer keeps and makes them.
bool Upload(const GlDevice& device, GlTexture& t, const void* image, int32_t level) {
    const Gl& gl = device.gl;
    const size_t n = size_t(level);
    // Each side halves down to 1: 64x16 at level 5 is 2x1. The level has to lie within the chain,
    // since it also indexes the per-level vectors.
    const uint32_t w = std::max(1u, t.width >> level), h = std::max(1u, t.height >> level);
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, t.name);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A software renderer decodes S3TC blocks at every texel it samples: decoded once here,
    // its frames take a fraction of the time (Mesa's llvmpipe).
    const bool blocks = device.s3tc && !device.software;
    const bool ownSize = t.imageWidth == t.width && t.imageHeight == t.height;
    // Blocks cannot be used when mipmaps are to be built or the image is resized, since both work
    // on decoded texels.
    if (t.format == W3D_DXT1 && blocks && !t.buildsMipmaps && ownSize) {
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GLsizei(w), GLsizei(h), 0,
                                GLsizei(host::w3d::Dxt1LevelBytes(w, h)), image);
        t.present[n] = true;
    } else {
        std::vector<uint32_t> texels =
            host::w3d::KeptLevelTexels(t.format, image, t.imageWidth, t.imageHeight, n, w, h);
        TexImage(gl, n, w, h, texels);
        t.present[n] = true;
        host::w3d::GiveLevel(n, n == 0 && t.buildsMipmaps, t.given, t.owed);
        // Moved only after its upload; CompleteLevels later starts from it to make the levels
        // below.
        t.decoded[n] = std::move(texels);
        // Only a level whose next one down is owed is read again.
        for (size_t k = 0; k < t.decoded.size(); ++k)
            if (k + 1 == t.decoded.size() || t.owed[k] || !t.owed[k + 1]) t.decoded[k] = {};
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (gl.GetError() != GL_NO_ERROR) return false;
    SetMaxLevel(gl, t);
    return true;
}

}  // namespace

W3D_Texture* CreateTexture(const GlDevice& device, const w3d::TextureRequest& request, int32_t* error) {
    const void* image = request.image;
    const uint32_t format = request.format, width = request.width, height = request.height;
    const uint32_t mipmapMask = request.mipmapMask;
    auto* t = new (std::nothrow) GlTexture;
    if (t == nullptr) {
        *error = W3D_NOMEMORY;
        return nullptr;
    }
    t->format = format;
    t->imageWidth = width;
    t->imageHeight = height;
    // A 100x60 image is kept at 128x64, with 8 levels down to 1x1.
    t->width = w3d::PowerOfTwoAtLeast(width);
    t->height = w3d::PowerOfTwoAtLeast(height);
    t->buildsMipmaps = mipmapMask != 0;
    const uint32_t levels = w3d::ChainLength(t->width, t->height);
    t->present.assign(levels, false);
    t->given.assign(levels, false);
    t->owed.assign(levels, false);
    t->decoded.resize(levels);
    const Gl& gl = device.gl;
    gl.GenTextures(1, &t->name);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, t->name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!Upload(device, *t, image, 0)) {
        DestroyTexture(device, t);
        *error = W3D_NOMEMORY;
        return nullptr;
    }
    // The bytes of level 0 are remembered so that UpdateTextureLevel can skip an identical upload;
    // a texture that builds its mipmaps does without.
    if (!t->buildsMipmaps) {
        try {
            t->firstLevel.Keep(format, image, width, height);
        } catch (const std::bad_alloc&) {
            // Only a saving is lost: level 0 given again is uploaded again.
        }
    }
    *error = W3D_SUCCESS;
    return reinterpret_cast<W3D_Texture*>(t);
}

void DestroyTexture(const GlDevice& device, GlTexture* texture) {
    device.gl.DeleteTextures(1, &texture->name);
    delete texture;
}

int32_t UpdateTextureLevel(const GlDevice& device, GlTexture* texture, const void* image, int32_t level) {
    if (level == 0) {
        if (texture->firstLevel.Same(image)) return W3D_SUCCESS;
        // The remembered bytes no longer describe the texture once another image goes up.
        texture->firstLevel.Forget();
    }
    return Upload(device, *texture, image, level) ? W3D_SUCCESS : W3D_NOMEMORY;
}

bool CompleteLevels(const GlDevice& device, GlTexture& texture) {
    texture.firstLevel.Forget();
    if (std::find(texture.owed.begin(), texture.owed.end(), true) == texture.owed.end()) return true;
    const Gl& gl = device.gl;
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture.name);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first callback gives up a level's decoded texels as a source, the second uploads each
    // level made from them and marks it present.
    w3d::MakeOwedLevels(
        texture.width, texture.height, texture.owed, [&](size_t n) { return std::move(texture.decoded[n]); },
        [&](size_t n, uint32_t width, uint32_t height, const std::vector<uint32_t>& made) {
            TexImage(gl, n, width, height, made);
            texture.present[n] = true;
        });
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (std::vector<uint32_t>& texels : texture.decoded) texels = {};
    // Only after the new levels are marked present can the limit be raised to include them.
    SetMaxLevel(gl, texture);
    return gl.GetError() == GL_NO_ERROR;
}

int32_t SetTextureFilter(const GlDevice& device, GlTexture* texture, uint32_t minFilter, uint32_t magFilter) {
    const Gl& gl = device.gl;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture->name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter(minFilter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter(magFilter));
    return W3D_SUCCESS;
}

}  // namespace host::gl
