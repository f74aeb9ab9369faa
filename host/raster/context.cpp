/*
 * Keeps the state of a rasterizer context and turns draw calls into jobs for its renderer. Setters
 * check their arguments against the shared rules and store them; DrawElements later gathers
 * states, bindings and draw region into a DrawJob, while clears go to the renderer as fills. A job
 * carries copies of the state values, but it points into the depth buffer and the bitmap, which
 * must therefore outlast the queued work.
 */
#include "host/raster/context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/raster/argument_rules.h"
#include "host/raster/settings.h"
#include "host/raster/vertex_fetch.h"

namespace host::raster {

namespace {

// The region of the draw bitmap that drawing and clearing may touch.
ClipRect DrawClip(const W3D_Context& context) {
    const BitMap& bitmap = *context.bitmap;
    // Coordinates are bitmap rows minus yOffset. With 256 rows, offset 16 gives rows 0 to 240, and
    // offset -16 gives 16 to 272, as rows above 16 would lie before the bitmap's start.
    int64_t top = std::max<int64_t>(0, -int64_t(context.yOffset));
    int64_t bottom = int64_t(bitmap.Height) - context.yOffset;
    ClipRect clip{0, static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX)),
                  static_cast<int32_t>(std::min<uint32_t>(bitmap.Width, INT32_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, INT32_MAX))};
    return context.scissored ? WithinScissor(clip, context.scissor) : clip;
}

bool On(const W3D_Context& context, uint32_t state) { return (context.states & state) != 0; }

}  // namespace

W3D_Context* CreateContext(const TagItem* tags, uint32_t* error) {
    auto fail = [&](int32_t code) -> W3D_Context* {
        if (error != nullptr) *error = static_cast<uint32_t>(code);
        return nullptr;
    };
    ContextRequest request;
    if (!ReadContextRequest(tags, request)) return fail(W3D_ILLEGALINPUT);
    BitMap* bitmap = request.bitmap;
    try {
        // The unique_ptr frees a half-built context if a later step throws; on success, release
        // passes ownership to the caller.
        auto context = std::make_unique<W3D_Context>();
        context->bitmap = bitmap;
        context->yOffset = request.yOffset;
        // The depth size is fixed here; SetDrawRegion changes the bitmap but not this.
        context->depthWidth = bitmap->Width;
        context->depthHeight = bitmap->Height;
        context->renderer = std::make_unique<Renderer>(ThreadCountSetting());
        if (error != nullptr) *error = W3D_SUCCESS;
        return context.release();
    } catch (const std::exception&) {
        // Any standard exception lands here, so a renderer that fails to start for another reason
        // is reported as lack of memory too.
        return fail(W3D_NOMEMORY);
    }
}

int32_t AllocDepthBuffer(W3D_Context& context) {
    // Queued draws hold a raw pointer into depth, which assign may move and does overwrite, so the
    // renderer has to come to rest first.
    context.renderer->Quiesce();
    try {
        context.depth.assign(size_t(context.depthWidth) * context.depthHeight, 0.0f);
    } catch (const std::bad_alloc&) {
        return W3D_NOZBUFFER;
    }
    // A bitmap with zero width or height yields an empty buffer, which counts as having none.
    return context.depth.empty() ? W3D_NOZBUFFER : W3D_SUCCESS;
}

int32_t ClearDepthBuffer(W3D_Context& context, float value) {
    if (context.depth.empty()) return W3D_NOZBUFFER;
    // Covers the whole buffer, whatever the scissor or draw region says.
    ClipRect all{0, 0, static_cast<int32_t>(context.depthWidth), static_cast<int32_t>(context.depthHeight)};
    context.renderer->FillDepth(context.depth.data(), context.depthWidth, all, value);
    return W3D_SUCCESS;
}

int32_t SetState(W3D_Context& context, uint32_t state, uint32_t action) {
    return ChangeState(context.states, state, action);
}

int32_t SetBlendMode(W3D_Context& context, uint32_t source, uint32_t destination) {
    if (!ValidBlendFactors(source, destination)) return W3D_ILLEGALINPUT;
    context.sourceFactor = source;
    context.destinationFactor = destination;
    return W3D_SUCCESS;
}

int32_t SetFrontFace(W3D_Context&, uint32_t direction) {
    // Nothing is stored: DrawElements has a fixed choice of which winding to cull.
    return ValidFrontFace(direction) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
}

void SetDepthCompare(W3D_Context& context, uint32_t mode) {
    if (ValidDepthCompare(mode)) context.depthCompare = mode;
}

int32_t ClearBuffers(W3D_Context& context, const W3D_Color* color, const double* depth) {
    if (depth != nullptr) {
        // Depth goes first, and if there is no depth buffer the call ends before the colour is
        // touched.
        int32_t result = ClearDepthBuffer(context, static_cast<float>(*depth));
        if (result != W3D_SUCCESS) return result;
    }
    if (color == nullptr) return W3D_SUCCESS;
    context.renderer->FillPixels(*context.bitmap, context.yOffset, DrawClip(context), ClearPixel(*color));
    return W3D_SUCCESS;
}

int32_t SetDrawRegion(W3D_Context& context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor) {
    // Checked before any field is written, so a refused call leaves the old region in force.
    if (!ValidDrawBitmap(bitmap)) return W3D_ILLEGALINPUT;
    context.bitmap = bitmap;
    context.yOffset = yOffset;
    // Without a scissor the old rectangle stays stored, but this flag keeps DrawClip from reading
    // it.
    context.scissored = scissor != nullptr;
    if (scissor != nullptr) context.scissor = *scissor;
    return W3D_SUCCESS;
}

int32_t SetVertexArray(W3D_Context& context, void* array, uint32_t stride, uint32_t format) {
    if (!ValidVertexArray(array, stride, format)) return W3D_ILLEGALINPUT;
    // Only the pointer is kept, so the array must stay valid through each DrawElements that uses
    // it. The format is checked but not stored.
    context.vertices = static_cast<const uint8_t*>(array);
    context.vertexStride = stride;
    return W3D_SUCCESS;
}

int32_t BindTexture(W3D_Context& context, uint32_t unit, W3D_Texture* texture) {
    if (unit >= 2) return W3D_ILLEGALINPUT;
    // The context does not own the texture; null leaves the unit without one.
    context.units[unit] = texture;
    return W3D_SUCCESS;
}

int32_t DrawElements(W3D_Context& context, uint32_t primitive, uint32_t indexType, uint32_t count,
                     const void* indices) {
    if (!ValidDraw(primitive, indexType, count, indices, context.vertices)) return W3D_ILLEGALINPUT;
    if (count == 0) return W3D_SUCCESS;

    DrawJob job{};
    job.vertices = context.vertices;
    job.stride = context.vertexStride;
    job.indexType = indexType;
    job.indices = indices;
    job.triangleCount = count / 3;
    job.perspective = On(context, W3D_PERSPECTIVE);
    job.gouraud = On(context, W3D_GOURAUD);
    // Front faces turn counter-clockwise as the viewer sees them (y up in eye space); their
    // signed area in y-down pixel coordinates is negative, so culling drops the positive ones.
    job.cull = On(context, W3D_CULLFACE) ? Cull::Clockwise : Cull::None;

    RenderTarget& target = job.target;
    BitMap& bitmap = *context.bitmap;
    target.pixels = bitmap.Pixels;
    // Converts bytes to 4-byte pixels: a row of 2560 bytes has a stride of 640.
    target.pixelStride = bitmap.BytesPerRow / 4;
    target.yOffset = context.yOffset;
    target.clip = DrawClip(context);
    PixelPipeline& pipeline = job.pipeline;
    pipeline.depthTest = On(context, W3D_ZBUFFER);
    pipeline.depthWrite = On(context, W3D_ZBUFFERUPDATE);
    // The depth buffer is attached only if it exists and is tested or written; otherwise the clip
    // keeps its full size.
    if (!context.depth.empty() && (pipeline.depthTest || pipeline.depthWrite)) {
        target.depth = context.depth.data();
        target.depthStride = context.depthWidth;
        // The draw region may have moved to a larger bitmap. With a 640 x 480 depth buffer and an
        // 800 x 600 bitmap, drawing stops at 640 x 480, so no depth access runs past the buffer.
        target.clip.x1 = std::min(target.clip.x1, static_cast<int32_t>(context.depthWidth));
        target.clip.y1 = std::min(target.clip.y1, static_cast<int32_t>(context.depthHeight));
    }
    pipeline.depthCompare = context.depthCompare;
    pipeline.blend = On(context, W3D_BLENDING);
    pipeline.sourceFactor = context.sourceFactor;
    pipeline.destinationFactor = context.destinationFactor;
    pipeline.combiner = context.combiner;
    // With texture mapping off, bound textures stay in the context but are not passed to the job.
    if (On(context, W3D_TEXMAPPING))
        for (int unit = 0; unit < 2; ++unit) pipeline.stageTexture[unit] = context.units[unit];
    pipeline.specular = On(context, W3D_SPECULAR);
    // Dithering also depends on the bitmap's stated depth: at 24 or more the state has no effect.
    pipeline.dither = On(context, W3D_DITHERING) && bitmap.Depth < 24;
    PreparePipeline(pipeline);
    job.bitmap = context.bitmap;
    try {
        context.renderer->Draw(job);  // copies the indices and vertices it is given
    } catch (const std::bad_alloc&) {
        return W3D_NOMEMORY;
    }
    return W3D_SUCCESS;
}

}  // namespace host::raster
