/*
 * Implements the Warp3D function table on top of fixed-function OpenGL. LlvmpipeWarp3DInterface
 * sets the shared gl pointer and has to be called before anything in the table. The state setters
 * mostly record values in a PeerContext; DrawElements turns them into OpenGL state through
 * ProgramCombiner, ApplyStates and MakePositions, then draws into the framebuffer. Texture
 * functions act on OpenGL at once and track which mipmap levels are present. CopyToBitMap carries
 * the finished image back to the caller's bitmap.
 */
#include "tests/support/llvmpipe/llvmpipe_peer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/exec/tag_list.h"
#include "host/raster/combiner.h"
#include "host/raster/texel_formats.h"
#include "host/raster/vertex_fetch.h"

namespace host::raster {

namespace {

const Gl* gl = nullptr;

struct PeerTexture {
    GLuint name = 0;
    uint32_t format = 0, width = 0, height = 0;
    bool buildsMipmaps = false;
    std::vector<bool> present;
};

// State behind a W3D_Context handle. The bitmap, vertices and units are borrowed pointers, so the
// caller keeps them alive while they are in use; the OpenGL names are deleted in DestroyContext.
struct PeerContext {
    BitMap* bitmap = nullptr;
    uint32_t width = 0, height = 0;
    // white is a 1x1 opaque white texture that stands in where a stage has no texture: multiplying
    // by it changes nothing.
    GLuint framebuffer = 0, color = 0, depth = 0, white = 0;
    bool hasDepth = false;
    uint32_t states = W3D_GOURAUD | W3D_PERSPECTIVE | W3D_TEXMAPPING;
    uint32_t depthCompare = W3D_Z_LEQUAL, source = W3D_SRC_ALPHA, destination = W3D_ONE_MINUS_SRC_ALPHA;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    PeerTexture* units[2] = {};
    Combiner combiner = DefaultCombiner();
    std::vector<float> positions;  // clip-space positions made from the screen positions
};

PeerContext* Peer(W3D_Context* context) { return reinterpret_cast<PeerContext*>(context); }
PeerTexture* Peer(W3D_Texture* texture) { return reinterpret_cast<PeerTexture*>(texture); }

GLenum Factor(uint32_t factor) {
    if (factor == W3D_SRC_ALPHA) return GL_SRC_ALPHA;
    if (factor == W3D_ONE_MINUS_SRC_ALPHA) return GL_ONE_MINUS_SRC_ALPHA;
    return GL_ONE;
}

GLenum DepthFunction(uint32_t compare) {
    if (compare == W3D_Z_GEQUAL) return GL_GEQUAL;
    if (compare == W3D_Z_GREATER) return GL_GREATER;
    return GL_LEQUAL;
}

// If the bitmap tag occurs more than once, the last one counts; without a bitmap nothing is
// allocated and the result is null.
W3D_Context* CreateContextTags(uint32_t* error, const TagItem* tags) {
    BitMap* bitmap = nullptr;
    for (const TagItem& tag : TagList(tags))
        if (tag.ti_Tag == W3D_CC_BITMAP) bitmap = reinterpret_cast<BitMap*>(tag.ti_Data);
    if (bitmap == nullptr) {
        if (error) *error = static_cast<uint32_t>(W3D_ILLEGALINPUT);
        return nullptr;
    }
    auto* c = new PeerContext;
    c->bitmap = bitmap;
    c->width = bitmap->Width;
    c->height = bitmap->Height;
    gl->GenFramebuffers(1, &c->framebuffer);
    // No other function here binds a framebuffer, so clears, draws and reads go to that of the
    // context created last.
    gl->BindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    gl->GenRenderbuffers(1, &c->color);
    gl->BindRenderbuffer(GL_RENDERBUFFER, c->color);
    gl->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c->width, c->height);
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->color);
    // Depth storage is made up front; AllocZBuffer and FreeZBuffer merely switch its use on and
    // off, and its contents survive the switch.
    gl->GenRenderbuffers(1, &c->depth);
    gl->BindRenderbuffer(GL_RENDERBUFFER, c->depth);
    gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, c->width, c->height);
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth);
    gl->Viewport(0, 0, c->width, c->height);
    gl->Enable(GL_DEPTH_CLAMP);  // depths outside [0, 1] are drawn, not clipped
    // Flat shading takes the colour of a triangle's first vertex; OpenGL's default is the last.
    gl->ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl->FrontFace(GL_CCW);  // GL's window y runs up, as the engine's eye space does
    gl->CullFace(GL_BACK);
    const uint32_t white = 0xffffffff;
    gl->GenTextures(1, &c->white);
    gl->BindTexture(GL_TEXTURE_2D, c->white);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    bool complete = gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (error) *error = static_cast<uint32_t>(complete ? int32_t(W3D_SUCCESS) : int32_t(W3D_NOMEMORY));
    return reinterpret_cast<W3D_Context*>(c);
}

void DestroyContext(W3D_Context* context) {
    PeerContext* c = Peer(context);
    if (c == nullptr) return;
    gl->DeleteFramebuffers(1, &c->framebuffer);
    gl->DeleteRenderbuffers(1, &c->color);
    gl->DeleteRenderbuffers(1, &c->depth);
    gl->DeleteTextures(1, &c->white);
    delete c;
}

uint32_t Hint(W3D_Context*, uint32_t, uint32_t) { return W3D_SUCCESS; }

int32_t AllocZBuffer(W3D_Context* context) {
    Peer(context)->hasDepth = true;
    return W3D_SUCCESS;
}

int32_t FreeZBuffer(W3D_Context* context) {
    Peer(context)->hasDepth = false;
    return W3D_SUCCESS;
}

int32_t ClearZBuffer(W3D_Context*, const double* value) {
    // glClear obeys the depth mask, which the last draw may have left off; ApplyStates sets it
    // afresh at the next draw.
    gl->DepthMask(GL_TRUE);
    gl->ClearDepth(value ? *value : 0.0);
    gl->Clear(GL_DEPTH_BUFFER_BIT);
    return W3D_SUCCESS;
}

int32_t WaitIdle(W3D_Context*) {
    gl->Finish();
    return W3D_SUCCESS;
}

int32_t LockHardware(W3D_Context*) { return W3D_SUCCESS; }

void UnLockHardware(W3D_Context*) {}

// SetDrawRegion may have set a bitmap of another size than the framebuffer, so the copy covers the
// smaller width and the smaller height of the two.
void CopyToBitMap(W3D_Context* context) {
    PeerContext* c = Peer(context);
    gl->Finish();
    BitMap& bitmap = *c->bitmap;
    uint32_t width = std::min(bitmap.Width, c->width), height = std::min(bitmap.Height, c->height);
    std::vector<uint32_t> pixels(size_t(c->width) * c->height);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->ReadPixels(0, 0, c->width, c->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    // OpenGL's row 0 is the bottom one, so with a framebuffer height of 480 bitmap row 0 takes row
    // 479. BytesPerRow is divided by 4 because Pixels steps in 32-bit words.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bitmap.Pixels + size_t(y) * (bitmap.BytesPerRow / 4), &pixels[size_t(c->height - 1 - y) * c->width],
                    size_t(width) * 4);
}

// state is a bit mask, and an action other than W3D_ENABLE clears its bits. Nothing reaches OpenGL
// until the next draw.
int32_t SetState(W3D_Context* context, uint32_t state, uint32_t action) {
    PeerContext* c = Peer(context);
    if (action == W3D_ENABLE)
        c->states |= state;
    else
        c->states &= ~state;
    return W3D_SUCCESS;
}

int32_t SetBlendMode(W3D_Context* context, uint32_t source, uint32_t destination) {
    Peer(context)->source = source;
    Peer(context)->destination = destination;
    return W3D_SUCCESS;
}

int32_t SetFrontFace(W3D_Context*, uint32_t direction) { return direction == W3D_CCW ? W3D_SUCCESS : W3D_ILLEGALINPUT; }

void SetZCompareMode(W3D_Context* context, uint32_t mode) { Peer(context)->depthCompare = mode; }

int32_t ClearBuffers(W3D_Context* context, const W3D_Color* color, const double* depth, const uint32_t*) {
    if (depth) ClearZBuffer(context, depth);
    if (color) {
        gl->ClearColor(color->r, color->g, color->b, color->a);
        gl->Clear(GL_COLOR_BUFFER_BIT);
    }
    return W3D_SUCCESS;
}

// Changes just where CopyToBitMap writes; the framebuffer and the size used for positions stay
// those of the bitmap given at creation.
int32_t SetDrawRegion(W3D_Context* context, BitMap* bitmap, int32_t, const W3D_Scissor*) {
    Peer(context)->bitmap = bitmap;
    return W3D_SUCCESS;
}

// Keeps the pointer, not the data: the records are read at draw time and must stay valid until
// then.
int32_t InterleavedArray(W3D_Context* context, void* array, uint32_t stride, uint32_t, uint32_t) {
    Peer(context)->vertices = static_cast<const uint8_t*>(array);
    Peer(context)->stride = stride;
    return W3D_SUCCESS;
}

int32_t BindTexture(W3D_Context* context, uint32_t unit, W3D_Texture* texture) {
    if (unit >= 2) return W3D_ILLEGALINPUT;
    Peer(context)->units[unit] = Peer(texture);
    return W3D_SUCCESS;
}

int32_t SetTextureBlendTags(W3D_Context* context, const TagItem* tags) {
    return ParseCombiner(tags, Peer(context)->combiner) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

// On unit 0 GL_PREVIOUS means the primary colour, so a first stage that asks for the previous
// result reads the diffuse colour.
GLenum Source(uint32_t argument) {
    if (argument == W3D_ARG_DIFFUSE) return GL_PRIMARY_COLOR;
    if (argument == W3D_ARG_TEXTURE) return GL_TEXTURE;
    return GL_PREVIOUS;
}

GLenum CombineRgb(uint32_t op) {
    if (op == W3D_COMBINE_DOT3) return GL_DOT3_RGB;
    if (op == W3D_COMBINE_MODULATE) return GL_MODULATE;
    if (op == W3D_COMBINE_ADD) return GL_ADD;
    return GL_REPLACE;
}

// A last stage that adds the specular colour is OpenGL's colour sum; every other stage is a
// texture unit with texture_env_combine. False when a stage needs what fixed function lacks.
bool ProgramCombiner(PeerContext& c) {
    const Combiner& combiner = c.combiner;
    int units = combiner.activeStages;
    bool specularOn = (c.states & W3D_SPECULAR) != 0;
    gl->Disable(GL_COLOR_SUM);
    // With three active stages whose last adds specular to the previous result, units drops to 2
    // and the colour sum does the third stage's work after texturing. With W3D_SPECULAR off the
    // stage is dropped all the same, so nothing is added.
    if (units > 0) {
        const CombinerStage& last = combiner.stages[units - 1];
        bool addsSpecular = last.colorOp == W3D_COMBINE_ADD &&
                            ((last.arg1 == W3D_ARG_PREVIOUS && last.arg2 == W3D_ARG_SPECULAR) ||
                             (last.arg2 == W3D_ARG_PREVIOUS && last.arg1 == W3D_ARG_SPECULAR));
        if (addsSpecular) {
            --units;
            if (specularOn) gl->Enable(GL_COLOR_SUM);
        }
    }
    for (int n = 0; n < 3; ++n) {
        gl->ActiveTexture(GL_TEXTURE0 + n);
        if (n >= units) {
            gl->Disable(GL_TEXTURE_2D);
            continue;
        }
        const CombinerStage& stage = combiner.stages[n];
        // Source has no mapping for the specular colour, so reading it anywhere but in that last
        // stage makes the draw fail.
        if (StageReads(stage, W3D_ARG_SPECULAR)) return false;
        // units holds two entries, so a third stage gets white, as do stages drawn with
        // W3D_TEXMAPPING off or no texture bound.
        PeerTexture* texture = n < 2 && (c.states & W3D_TEXMAPPING) ? c.units[n] : nullptr;
        // The unit is enabled even without a texture of its own, because a disabled unit would
        // skip its combine step.
        gl->Enable(GL_TEXTURE_2D);
        gl->BindTexture(GL_TEXTURE_2D, texture ? texture->name : c.white);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, CombineRgb(stage.colorOp));
        // Selecting the previous result becomes GL_REPLACE, which reads source 0 alone, so source
        // 0 is forced to GL_PREVIOUS whatever arg1 says.
        gl->TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, stage.colorOp == W3D_COMBINE_SELECT_PREVIOUS ? GL_PREVIOUS : Source(stage.arg1));
        gl->TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, Source(stage.arg2));
        gl->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        bool readsTexture = StageReads(stage, W3D_ARG_TEXTURE);
        // Alpha does not follow the colour operation: it is previous alpha times texture alpha if
        // the stage reads the texture, else previous alpha unchanged.
        gl->TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, readsTexture ? GL_MODULATE : GL_REPLACE);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        gl->TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    }
    return true;
}

void ApplyStates(PeerContext& c) {
    auto set = [](GLenum capability, bool on) { on ? gl->Enable(capability) : gl->Disable(capability); };
    bool depthTest = c.hasDepth && (c.states & W3D_ZBUFFER);
    bool depthWrite = c.hasDepth && (c.states & W3D_ZBUFFERUPDATE);
    // OpenGL writes depth only while testing; writing without the test is an "always" test.
    set(GL_DEPTH_TEST, depthTest || depthWrite);
    gl->DepthFunc(depthTest ? DepthFunction(c.depthCompare) : GL_ALWAYS);
    gl->DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    set(GL_BLEND, c.states & W3D_BLENDING);
    gl->BlendFunc(Factor(c.source), Factor(c.destination));
    set(GL_CULL_FACE, c.states & W3D_CULLFACE);
    gl->ShadeModel(c.states & W3D_GOURAUD ? GL_SMOOTH : GL_FLAT);
}

// Screen positions become clip-space positions whose w is 1 / tex0 w, so that OpenGL's own
// perspective division sees the same weights; y flips because OpenGL's rows grow upwards.
void MakePositions(PeerContext& c, uint32_t vertexCount) {
    bool perspective = c.states & W3D_PERSPECTIVE;
    c.positions.resize(size_t(vertexCount) * 4);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* record = c.vertices + size_t(i) * c.stride;
        float v[3], w;
        std::memcpy(v, record + kVertexX, sizeof v);
        std::memcpy(&w, record + kVertexTex0 + 8, sizeof w);
        // With perspective on, w must not be 0; a w of 0.5 gives q = 2. With it off, q is 1 for
        // the whole mesh and interpolation is linear on screen.
        float q = perspective ? 1.0f / w : 1.0f;
        float* p = &c.positions[size_t(i) * 4];
        // For a width of 640, x = 160 gives 0.5 - 1 = -0.5; with q = 2 that is stored as -1, and
        // OpenGL's division by p[3] = 2 restores -0.5. A depth of 0.25 likewise maps to -0.5,
        // which the default depth range turns back into 0.25.
        p[0] = (2.0f * v[0] / float(c.width) - 1.0f) * q;
        p[1] = (1.0f - 2.0f * v[1] / float(c.height)) * q;
        p[2] = (2.0f * v[2] - 1.0f) * q;
        p[3] = q;
    }
}

int32_t DrawElements(W3D_Context* context, uint32_t primitive, uint32_t indexType, uint32_t count,
                     const void* indices) {
    PeerContext& c = *Peer(context);
    if (primitive != W3D_PRIMITIVE_TRIANGLES || indexType != W3D_INDEX_ULONG || c.vertices == nullptr)
        return W3D_ILLEGALINPUT;
    if (!ProgramCombiner(c)) return W3D_ILLEGALINPUT;
    ApplyStates(c);
    uint32_t vertexCount = 0;
    const uint32_t* index = static_cast<const uint32_t*>(indices);
    // No vertex count is recorded with the array, so it comes from the highest index: indices 0, 2
    // and 5 give 6 vertices to convert.
    for (uint32_t i = 0; i < count; ++i) vertexCount = std::max(vertexCount, index[i] + 1);
    MakePositions(c, vertexCount);
    gl->EnableClientState(GL_VERTEX_ARRAY);
    // Positions are converted, while colours and texture coordinates are read in place from the
    // caller's records. OpenGL reads client arrays during the draw call, so the vector can be
    // refilled for the next one.
    gl->VertexPointer(4, GL_FLOAT, 0, c.positions.data());
    gl->EnableClientState(GL_COLOR_ARRAY);
    gl->ColorPointer(4, GL_FLOAT, c.stride, c.vertices + kVertexColor0);
    gl->EnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl->SecondaryColorPointer(3, GL_FLOAT, c.stride, c.vertices + kVertexColor1);
    for (int unit = 0; unit < 3; ++unit) {
        gl->ClientActiveTexture(GL_TEXTURE0 + unit);
        gl->EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->TexCoordPointer(2, GL_FLOAT, c.stride, c.vertices + (unit == 1 ? kVertexTex1 : kVertexTex0));
    }
    // Drops an incomplete last triangle: a count of 7 draws 6 indices.
    gl->DrawElements(GL_TRIANGLES, count / 3 * 3, GL_UNSIGNED_INT, indices);
    return gl->GetError() == GL_NO_ERROR ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

uint32_t Query(W3D_Context*, uint32_t query, uint32_t) { return query == W3D_Q_DXT1 ? 1 : 0; }

void Upload(PeerTexture& t, const void* image, int32_t level) {
    // Sizes stop at 1: level 5 of a 64x16 texture is 2x1.
    uint32_t w = std::max(1u, t.width >> level), h = std::max(1u, t.height >> level);
    gl->BindTexture(GL_TEXTURE_2D, t.name);
    if (t.format == W3D_DXT1)
        gl->CompressedTexImage2D(GL_TEXTURE_2D, level, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, w, h, 0,
                                 static_cast<GLsizei>(Dxt1LevelBytes(w, h)), image);
    else
        gl->TexImage2D(GL_TEXTURE_2D, level, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, image);
    t.present[level] = true;
    // Replacing level 0 rebuilds the smaller levels, overwriting ones uploaded on their own.
    if (t.buildsMipmaps && level == 0) {
        gl->GenerateMipmap(GL_TEXTURE_2D);
        std::fill(t.present.begin(), t.present.end(), true);
    }
    // Sampling has to stop before the first missing level, or OpenGL treats a mipmapped texture as
    // incomplete. With levels 0, 1 and 3 present, usable is 2 and the maximum level 1.
    // AllocTexObjTags uploads level 0 first, so usable is at least 1.
    int usable = 0;
    while (usable < int(t.present.size()) && t.present[usable]) ++usable;
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, usable - 1);
}

W3D_Texture* AllocTexObjTags(W3D_Context*, uint32_t* error, const TagItem* tags) {
    auto* t = new PeerTexture;
    const void* image = nullptr;
    for (const TagItem& tag : TagList(tags)) {
        if (tag.ti_Tag == W3D_ATO_IMAGE) image = reinterpret_cast<const void*>(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_FORMAT) t->format = static_cast<uint32_t>(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_WIDTH) t->width = static_cast<uint32_t>(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_HEIGHT) t->height = static_cast<uint32_t>(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_MIPMAP) t->buildsMipmaps = tag.ti_Data != 0;
    }
    // Counts the full chain down to 1x1 from the longer side: 64x16 gives 7 levels.
    uint32_t levels = 1;
    while ((std::max(t->width, t->height) >> (levels - 1)) > 1) ++levels;
    t->present.assign(levels, false);
    gl->GenTextures(1, &t->name);
    gl->BindTexture(GL_TEXTURE_2D, t->name);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    Upload(*t, image, 0);
    if (error) *error = W3D_SUCCESS;
    return reinterpret_cast<W3D_Texture*>(t);
}

// Clears the texture from both units, since a later draw would otherwise use freed memory. This
// needs the context; with a null one the bindings are left alone.
void FreeTexObj(W3D_Context* context, W3D_Texture* texture) {
    PeerTexture* t = Peer(texture);
    if (context)
        for (PeerTexture*& unit : Peer(context)->units)
            if (unit == t) unit = nullptr;
    gl->DeleteTextures(1, &t->name);
    delete t;
}

int32_t UpdateTexImage(W3D_Context*, W3D_Texture* texture, const void* image, int32_t level, const uint32_t*) {
    PeerTexture* t = Peer(texture);
    if (level < 0 || size_t(level) >= t->present.size()) return W3D_ILLEGALINPUT;
    Upload(*t, image, level);
    return W3D_SUCCESS;
}

int32_t SetWrapMode(W3D_Context*, W3D_Texture*, uint32_t, uint32_t, const W3D_Color*) { return W3D_SUCCESS; }

GLint Filter(uint32_t filter) {
    if (filter == W3D_NEAREST) return GL_NEAREST;
    if (filter == W3D_LINEAR_MIP_LINEAR) return GL_LINEAR_MIPMAP_LINEAR;
    return GL_LINEAR;
}

// OpenGL accepts nearest or linear for magnification, so a mipmap filter as magFilter raises an
// error that the next draw reports.
int32_t SetFilter(W3D_Context*, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    gl->BindTexture(GL_TEXTURE_2D, Peer(texture)->name);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter(minFilter));
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter(magFilter));
    return W3D_SUCCESS;
}

Library library{"Warp3D.library (llvmpipe)", 51};

Warp3DIFace interface{
    {&library, 51}, CreateContextTags, DestroyContext, Hint, AllocZBuffer, FreeZBuffer, ClearZBuffer, WaitIdle,
    LockHardware, UnLockHardware, SetState, SetBlendMode, SetFrontFace, SetZCompareMode, ClearBuffers,
    SetDrawRegion, InterleavedArray, BindTexture, SetTextureBlendTags, DrawElements, Query, AllocTexObjTags,
    FreeTexObj, UpdateTexImage, SetWrapMode, SetFilter,
};

}  // namespace

// Also sets the shared gl pointer, which the table's functions rely on. Unless the status is Ready
// the result is null, so callers get no table to call through.
Warp3DIFace* LlvmpipeWarp3DInterface(GlStatus* status, std::string* reason) {
    GlStatus opened = OpenLlvmpipe(&gl, reason);
    if (status) *status = opened;
    return opened == GlStatus::Ready ? &interface : nullptr;
}

void LlvmpipeCopyToBitMap(W3D_Context* context) { CopyToBitMap(context); }

}  // namespace host::raster
