/*
 * Carries out context creation, clearing and drawing with OpenGL calls. Drawing and colour
 * clearing follow one path: bind the surface with BindSurface, announce the write with
 * BeforeWrite, set the scissor, issue the call, and report it with AfterWrite. Depth clearing
 * needs only the bound surface, as it leaves colour alone. Blending, depth, texture and array
 * state is set again from the context's fields on each draw, so changes to those fields take
 * effect at the next one.
 */
#include "host/gl/gl_context.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "host/exec/frame_roles.h"
#include "host/gl/combiner_program.h"
#include "host/gl/gl_surface.h"
#include "host/gl/gl_texture.h"
#include "host/w3d/argument_rules.h"

namespace host::gl {

namespace {

bool On(const GlContext& c, uint32_t state) { return (c.states & state) != 0; }

// What drawing and clearing may touch: the overlap, within the scissor.
Rect Clip(const GlContext& c) {
    const Rect overlap = Overlap(c);
    return c.scissored ? w3d::WithinScissor(overlap, c.scissor) : overlap;
}

// The framebuffer's rows run top-down as the bitmap's.
void ScissorTo(const GlContext& c, const Rect& r) {
    const Gl& gl = c.device->gl;
    gl.Enable(GL_SCISSOR_TEST);
    // OpenGL rejects a negative width or height and keeps the previous box, so an empty rectangle
    // is passed as 0 by 0, which lets no pixel through.
    if (r.Empty())
        gl.Scissor(0, 0, 0, 0);
    else
        gl.Scissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
}

// A factor other than the two alpha ones becomes GL_ONE.
GLenum Factor(uint32_t factor) {
    if (factor == W3D_SRC_ALPHA) return GL_SRC_ALPHA;
    if (factor == W3D_ONE_MINUS_SRC_ALPHA) return GL_ONE_MINUS_SRC_ALPHA;
    return GL_ONE;
}

// A comparison other than these two becomes GL_LEQUAL.
GLenum DepthFunction(uint32_t compare) {
    if (compare == W3D_Z_GEQUAL) return GL_GEQUAL;
    if (compare == W3D_Z_GREATER) return GL_GREATER;
    return GL_LEQUAL;
}

void ApplyStates(const GlContext& c) {
    const Gl& gl = c.device->gl;
    auto set = [&gl](GLenum capability, bool on) { on ? gl.Enable(capability) : gl.Disable(capability); };
    const bool depthTest = c.hasDepth && On(c, W3D_ZBUFFER);
    const bool depthWrite = c.hasDepth && On(c, W3D_ZBUFFERUPDATE);
    // OpenGL writes depth only while testing; writing without the test is an "always" test.
    set(GL_DEPTH_TEST, depthTest || depthWrite);
    // With update on and the test off, GL_ALWAYS passes each fragment and the mask lets it write;
    // with the test on and update off, the comparison runs and the mask keeps the buffer
    // unchanged.
    gl.DepthFunc(depthTest ? DepthFunction(c.depthCompare) : GL_ALWAYS);
    gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    set(GL_BLEND, On(c, W3D_BLENDING));
    gl.BlendFunc(Factor(c.sourceFactor), Factor(c.destinationFactor));
    set(GL_CULL_FACE, On(c, W3D_CULLFACE));
    gl.ShadeModel(On(c, W3D_GOURAUD) ? GL_SMOOTH : GL_FLAT);
    set(GL_DITHER, On(c, W3D_DITHERING) && c.bitmap->Depth < 24);
    for (int unit = 0; unit < 2; ++unit) {
        // With texturing off or no texture set, the unit gets the one-pixel white texture: the
        // program still samples it, and a modulate by white leaves the colour as it was.
        const GlTexture* texture = On(c, W3D_TEXMAPPING) ? AsGl(c.units[unit]) : nullptr;
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->name : c.white);
    }
    gl.ActiveTexture(GL_TEXTURE0);
}

// These are pointers into the caller's memory, which OpenGL reads during the draw call, so the
// vertices must stay in place until then. The stride is in bytes.
void PointArrays(const GlContext& c) {
    const Gl& gl = c.device->gl;
    const auto* v = c.vertices;
    const auto stride = GLsizei(c.vertexStride);
    gl.VertexPointer(3, GL_FLOAT, stride, v);
    gl.ColorPointer(4, GL_FLOAT, stride, v + W3D_DRAWVERTEX_COLOR0);
    gl.SecondaryColorPointer(3, GL_FLOAT, stride, v + W3D_DRAWVERTEX_COLOR1);
    gl.ClientActiveTexture(GL_TEXTURE0);
    gl.TexCoordPointer(3, GL_FLOAT, stride, v + W3D_DRAWVERTEX_TEX0);  // u, v and the perspective weight
    gl.ClientActiveTexture(GL_TEXTURE1);
    gl.TexCoordPointer(2, GL_FLOAT, stride, v + W3D_DRAWVERTEX_TEX1);
}

// Deletes the two objects CreateContext generates itself; surfaces are dropped separately by
// DropSurfaces.
void DeleteObjects(const GlContext& c) {
    const Gl& gl = c.device->gl;
    gl.DeleteRenderbuffers(1, &c.depth);
    gl.DeleteTextures(1, &c.white);
}

}  // namespace

W3D_Context* CreateContext(const GlDevice& device, const w3d::ContextRequest& request, uint32_t* error) {
    auto fail = [&](int32_t code) -> W3D_Context* {
        *error = static_cast<uint32_t>(code);
        return nullptr;
    };
    // OpenGL has no empty framebuffer: a context needs at least one pixel.
    if (request.bitmap->Width == 0 || request.bitmap->Height == 0) return fail(W3D_ILLEGALINPUT);
    BitMap* bitmap = request.bitmap;
    auto* c = new (std::nothrow) GlContext(request);
    if (c == nullptr) return fail(W3D_NOMEMORY);
    c->device = &device;
    c->width = bitmap->Width;
    c->height = bitmap->Height;
    const Gl& gl = device.gl;
    // OpenGL keeps errors until they are read; earlier ones are emptied here so that the check
    // below sees only those of this creation.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GenRenderbuffers(1, &c->depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, c->depth);
    // The storage is made up front, although the context has no depth buffer to use until
    // AllocDepthBuffer sets hasDepth.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, GLsizei(c->width), GLsizei(c->height));
    const uint32_t white = 0xffffffff;
    gl.GenTextures(1, &c->white);
    gl.BindTexture(GL_TEXTURE_2D, c->white);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    AddContext(*c);
    // The surface of the bitmap it is made on, so that a context without room fails here.
    if (gl.GetError() != GL_NO_ERROR || BindSurface(*c) == nullptr) {
        RemoveContext(*c);
        DeleteObjects(*c);
        delete c;
        return fail(W3D_NOMEMORY);
    }
    gl.Viewport(0, 0, GLsizei(c->width), GLsizei(c->height));
    gl.Enable(GL_DEPTH_CLAMP);  // depths outside [0, 1] are drawn, not clipped
    // Flat shading takes a triangle's colour from its first vertex; OpenGL's default is the last.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Rows run top-down, as on the screen, so the screen's counter-clockwise front faces are
    // clockwise in OpenGL's upward sense.
    gl.FrontFace(GL_CW);
    gl.CullFace(GL_BACK);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_SECONDARY_COLOR_ARRAY);
    // The texture coordinate array is switched on per client unit, so each unit is selected first.
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        gl.ClientActiveTexture(unit);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    *error = W3D_SUCCESS;
    return c;
}

// Frees c itself, so the reference must not be used afterwards.
void DestroyContext(GlContext& c) {
    DropSurfaces(c);
    RemoveContext(c);
    DeleteObjects(c);
    delete &c;
}

int32_t AllocDepthBuffer(GlContext& c) {
    if (!c.hasDepth) {
        // Set before the clear, which refuses a context without depth. A second call finds the
        // flag set and keeps the buffer's contents.
        c.hasDepth = true;
        ClearDepthBuffer(c, 0.0);
    }
    return W3D_SUCCESS;
}

// Only the flag goes; the storage stays until the context is destroyed, and a later
// AllocDepthBuffer clears it again.
int32_t FreeDepthBuffer(GlContext& c) {
    if (!c.hasDepth) return W3D_NOZBUFFER;
    c.hasDepth = false;
    return W3D_SUCCESS;
}

int32_t ClearDepthBuffer(GlContext& c, double value) {
    if (!c.hasDepth) return W3D_NOZBUFFER;
    if (BindSurface(c) == nullptr) return W3D_NOMEMORY;
    const Gl& gl = c.device->gl;
    gl.Disable(GL_SCISSOR_TEST);  // the whole depth buffer, whatever the draw region
    // Clearing obeys the depth mask, and a draw without W3D_ZBUFFERUPDATE leaves it off; the clear
    // would then change nothing.
    gl.DepthMask(GL_TRUE);
    gl.ClearDepth(value);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    return W3D_SUCCESS;
}

int32_t ClearColor(GlContext& c, const W3D_Color& color) {
    GlSurface* surface = BindSurface(c);
    if (surface == nullptr) return W3D_NOMEMORY;
    const Rect clip = Clip(c), overlap = Overlap(c);
    // True when the scissor cuts nothing off the overlap. With an overlap of 640 by 480 and a
    // scissor covering its left 320 columns, x1 differs and the clear is partial.
    const bool whole = clip.x0 == overlap.x0 && clip.y0 == overlap.y0 && clip.x1 == overlap.x1 && clip.y1 == overlap.y1;
    BeforeWrite(c, *surface, whole);
    const Gl& gl = c.device->gl;
    ScissorTo(c, clip);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    gl.ClearColor(unit(color.r), unit(color.g), unit(color.b), unit(color.a));
    gl.Clear(GL_COLOR_BUFFER_BIT);
    AfterWrite(*surface, whole, w3d::ClearPixel(color));
    return W3D_SUCCESS;
}

int32_t DrawElements(GlContext& c, uint32_t indexType, uint32_t count, const void* indices) {
    CountThreadAs(FrameRole::Worker);  // the driver's thread, once it draws
    const Gl& gl = c.device->gl;
    std::string reason;
    // Fetched before the clip test, so a combiner that cannot be built is reported even when
    // nothing would be visible.
    const CombinerProgram* program = ProgramFor(gl, c.combiner, On(c, W3D_SPECULAR), &reason);
    if (program == nullptr) {
        std::fprintf(stderr, "quorvex: %s\n", reason.c_str());
        return W3D_ILLEGALINPUT;
    }
    const Rect clip = Clip(c);
    if (clip.Empty()) return W3D_SUCCESS;
    // Textures are completed before BeforeWrite, so a failure here returns with no write
    // announced.
    if (On(c, W3D_TEXMAPPING))
        for (W3D_Texture* texture : c.units)
            if (texture != nullptr && !CompleteLevels(*c.device, *AsGl(texture))) return W3D_NOMEMORY;
    GlSurface* surface = BindSurface(c);
    if (surface == nullptr) return W3D_NOMEMORY;
    BeforeWrite(c, *surface, false);
    ScissorTo(c, clip);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ApplyStates(c);
    // The uniforms below go to the program in use, so it is selected first; a cached program is
    // not selected by ProgramFor.
    gl.UseProgram(program->program);
    gl.Uniform2f(program->size, float(c.width), float(c.height));
    gl.Uniform1i(program->perspective, On(c, W3D_PERSPECTIVE) ? 1 : 0);
    PointArrays(c);
    // Whole triangles only: a count of 8 gives 8 / 3 * 3 = 6 indices, and the last two are
    // ignored.
    gl.DrawElements(GL_TRIANGLES, GLsizei(count / 3 * 3), indexType == W3D_INDEX_ULONG ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                    indices);
    AfterWrite(*surface, false, 0);
    return W3D_SUCCESS;
}

}  // namespace host::gl
