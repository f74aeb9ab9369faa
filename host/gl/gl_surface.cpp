/*
 * Keeps track of which side holds the latest picture of a bitmap, its memory or a surface's colour
 * texture, and copies between them only when needed. The order for a write is BindSurface,
 * BeforeWrite, the drawing, then AfterWrite, which marks the surface Newer. Land writes a Newer
 * surface back and marks the bitmap's other surfaces Unknown, so they take its pixels again before
 * their next partial draw. Since BeforeWrite first lands the bitmap's other Newer surfaces, two
 * pictures of one bitmap do not compete.
 */
#include "host/gl/gl_surface.h"

#include <algorithm>
#include <atomic>

#include "host/gl/gl_thread.h"
#include "host/w3d/bitmap_sync.h"

namespace host::gl {

namespace {

using Content = GlSurface::Content;

// Touched on the OpenGL thread only; the count lets the hooks skip it while there are none.
std::vector<GlContext*> contexts;
std::atomic<size_t> contextCount{0};

// Draw row y is bitmap row y + yOffset, and the ends are exclusive. With height 480, a bitmap 200
// rows high and yOffset -10, draw rows 10 to 210 overlap, which are bitmap rows 0 to 200. An
// offset wholly outside gives an empty rectangle.
Rect OverlapOf(const GlContext& c, const BitMap& bitmap, int32_t yOffset) {
    const int64_t top = std::max<int64_t>(0, -int64_t(yOffset));
    const int64_t bottom = std::min<int64_t>(c.height, int64_t(bitmap.Height) - yOffset);
    return {0, int32_t(std::min<int64_t>(top, c.height)), int32_t(std::min(c.width, bitmap.Width)),
            int32_t(std::max<int64_t>(bottom, 0))};
}

// y has to come from the overlap, where y + yOffset is a row of the bitmap; a negative sum would
// wrap in size_t.
uint32_t* BitmapRow(const BitMap& bitmap, int32_t yOffset, int32_t y) {
    return bitmap.Pixels + size_t(y + yOffset) * (bitmap.BytesPerRow / 4);
}

bool SameMemory(const GlSurface& s) {
    return s.pixels == s.bitmap->Pixels && s.bitmapWidth == s.bitmap->Width && s.bitmapHeight == s.bitmap->Height;
}

void NoteMemory(GlSurface& s) {
    s.pixels = s.bitmap->Pixels;
    s.bitmapWidth = s.bitmap->Width;
    s.bitmapHeight = s.bitmap->Height;
}

void Delete(const Gl& gl, const GlSurface& s) {
    gl.DeleteFramebuffers(1, &s.framebuffer);
    gl.DeleteTextures(1, &s.color);
}

std::unique_ptr<GlSurface> Make(GlContext& c) {
    const Gl& gl = c.device->gl;
    auto s = std::make_unique<GlSurface>();
    s->bitmap = c.bitmap;
    s->yOffset = c.yOffset;
    // Errors left from earlier calls are drained, so that the check below speaks only for this
    // surface.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GenFramebuffers(1, &s->framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
    gl.GenTextures(1, &s->color);
    gl.BindTexture(GL_TEXTURE_2D, s->color);
    // No pixels are given, so the texture starts undefined, which matches the initial content of
    // Unknown.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(c.width), GLsizei(c.height), 0, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->color, 0);
    // All surfaces of a context share its one depth buffer, which is why they all have its size.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.depth);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete || gl.GetError() != GL_NO_ERROR) {
        Delete(gl, *s);
        return nullptr;
    }
    return s;
}

// Every other surface of the bitmap no longer holds what it shows.
void Outdate(const GlSurface& landed) {
    for (GlContext* c : contexts)
        for (const auto& s : c->surfaces)
            if (s.get() != &landed && s->bitmap == landed.bitmap) s->content = Content::Unknown;
}

void Erase(GlContext& c, GlSurface& s) {
    // Cleared first, or it would point at the surface destroyed below.
    if (c.current == &s) c.current = nullptr;
    Delete(c.device->gl, s);
    std::erase_if(c.surfaces, [&](const auto& kept) { return kept.get() == &s; });
}

}  // namespace

Rect Overlap(const GlContext& c) { return OverlapOf(c, *c.bitmap, c.yOffset); }

void AddContext(GlContext& c) {
    contexts.push_back(&c);
    contextCount.store(contexts.size());
}

void RemoveContext(GlContext& c) {
    std::erase(contexts, &c);
    contextCount.store(contexts.size());
}

GlSurface* BindSurface(GlContext& c) {
    // The last surface is tried first; a region drawn before, as when drawing alternates between
    // bitmaps, finds its old surface in the list.
    if (c.current == nullptr || c.current->bitmap != c.bitmap || c.current->yOffset != c.yOffset) {
        c.current = nullptr;
        for (const auto& s : c.surfaces)
            if (s->bitmap == c.bitmap && s->yOffset == c.yOffset) c.current = s.get();
        if (c.current == nullptr) {
            std::unique_ptr<GlSurface> made = Make(c);
            if (made == nullptr) return nullptr;
            c.current = made.get();
            c.surfaces.push_back(std::move(made));
        }
    }
    c.device->gl.BindFramebuffer(GL_FRAMEBUFFER, c.current->framebuffer);
    return c.current;
}

void BeforeWrite(GlContext& c, GlSurface& s, bool coversAll) {
    // Another context's picture of the bitmap lands first: this one draws over it.
    for (GlContext* other : contexts)
        for (const auto& t : other->surfaces)
            if (t.get() != &s && t->bitmap == s.bitmap && t->content == Content::Newer) Land(*other, *t);
    const Gl& gl = c.device->gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);  // landing binds the framebuffer it reads
    // Replaced or resized bitmap memory has pixels this texture never saw.
    if (!SameMemory(s)) s.content = Content::Unknown;
    // When everything is about to be covered, the upload is skipped and the content left as it is
    // until AfterWrite.
    if (s.content != Content::Unknown || coversAll) return;
    const Rect r = Overlap(c);
    if (!r.Empty()) {
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(s.bitmap->BytesPerRow / 4));
        gl.BindTexture(GL_TEXTURE_2D, s.color);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, r.y0, r.x1, r.y1 - r.y0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         BitmapRow(*s.bitmap, s.yOffset, r.y0));
        // Back to the default, because the uploads of textures set only the alignment and count on
        // packed rows.
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    NoteMemory(s);
    s.content = Content::Same;
}

void AfterWrite(GlSurface& s, bool wholeClear, uint32_t value) {
    // A whole clear covers whatever came before it.
    s.onlyCleared = wholeClear;
    s.clearValue = value;
    NoteMemory(s);
    s.content = Content::Newer;
}

const GlSurface* SurfaceShowing(const BitMap* bitmap, const GlContext** context) {
    const GlSurface* showing = nullptr;
    for (const GlContext* c : contexts)
        for (const auto& s : c->surfaces) {
            // Any surface the same as the bitmap will do, the one drawn in last is it.
            const bool holds = s->bitmap == bitmap && s->content != Content::Unknown && SameMemory(*s);
            // Newer replaces a match found before; among surfaces that are merely Same, the first
            // one stays.
            if (holds && (showing == nullptr || s->content == Content::Newer)) {
                showing = s.get();
                *context = c;
            }
        }
    return showing;
}

void Land(GlContext& c, GlSurface& s) {
    if (s.content != Content::Newer) return;
    const Rect r = OverlapOf(c, *s.bitmap, s.yOffset);
    if (s.onlyCleared) {
        // Nothing to read back: the clear colour is known, and filling is cheaper than reading.
        for (int32_t y = r.y0; y < r.y1; ++y) {
            uint32_t* row = BitmapRow(*s.bitmap, s.yOffset, y);
            // Stops at the overlap's right edge, so padding at the end of a bitmap row keeps its
            // value.
            std::fill(row, row + r.x1, s.clearValue);
        }
    } else if (!r.Empty()) {
        const Gl& gl = c.device->gl;
        gl.BindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.PixelStorei(GL_PACK_ROW_LENGTH, GLint(s.bitmap->BytesPerRow / 4));
        gl.ReadPixels(0, r.y0, r.x1, r.y1 - r.y0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      BitmapRow(*s.bitmap, s.yOffset, r.y0));
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    s.content = Content::Same;
    Outdate(s);
}

void LandAll(GlContext& c) {
    for (const auto& s : c.surfaces) Land(c, *s);
}

void DropSurfaces(GlContext& c) {
    // Landed before deletion, or drawing that the bitmap has not received would be lost.
    LandAll(c);
    for (const auto& s : c.surfaces) Delete(c.device->gl, *s);
    c.surfaces.clear();
    c.current = nullptr;
}

void FinishGlWritesTo(const BitMap* bitmap) {
    if (bitmap == nullptr || contextCount.load() == 0) return;
    OnGlThread([&] {
        for (GlContext* c : contexts)
            for (const auto& s : c->surfaces)
                if (s->bitmap == bitmap) Land(*c, *s);
    });
}

// Nothing lands here: drawing that the bitmap has not yet received is discarded, unlike in
// FinishGlWritesTo.
void ForgetGlContentOf(const BitMap* bitmap) {
    if (bitmap == nullptr || contextCount.load() == 0) return;
    OnGlThread([&] {
        for (GlContext* c : contexts) {
            // Gathered first, since Erase removes from the list being walked.
            std::vector<GlSurface*> gone;
            for (const auto& s : c->surfaces)
                if (s->bitmap == bitmap) gone.push_back(s.get());
            // The bitmap may be about to be freed: only the draw region's surface is kept.
            for (GlSurface* s : gone) {
                if (s == c->current)
                    s->content = Content::Unknown;
                else
                    Erase(*c, *s);
            }
        }
    });
}

}  // namespace host::gl
