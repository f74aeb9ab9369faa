/*
 * Turns the state held in a context into work for its Renderer, and owns the depth buffer that
 * work may use. An empty depth vector stands for no buffer: the clear and free calls report it as
 * W3D_NOZBUFFER, while a draw goes on without one. The renderer may still be working after a call
 * has returned, so replacing or emptying the depth storage first waits for it to fall quiet.
 */
#include "host/raster/context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/raster/settings.h"
#include "host/raster/texture.h"
#include "host/raster/vertex_fetch.h"
#include "host/w3d/argument_rules.h"

namespace host::raster {

namespace {

// The region of the draw bitmap that drawing and clearing may touch.
ClipRect DrawClip(const SoftContext& context) {
    // Screen row y is bitmap row y + yOffset. Height 100 with yOffset 20 gives rows 0..80, with
    // yOffset -10 rows 10..110. The 64-bit sums keep the negation of the lowest offset from
    // overflowing.
    const BitMap& bitmap = *context.bitmap;
    int64_t top = std::max<int64_t>(0, -int64_t(context.yOffset));
    int64_t bottom = int64_t(bitmap.Height) - context.yOffset;
    ClipRect clip{0, static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX)),
                  static_cast<int32_t>(std::min<uint32_t>(bitmap.Width, INT32_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, INT32_MAX))};
    return context.scissored ? w3d::WithinScissor(clip, context.scissor) : clip;
}

bool On(const SoftContext& context, uint32_t state) { return (context.states & state) != 0; }

}  // namespace

W3D_Context* CreateContext(const w3d::ContextRequest& request, uint32_t* error) {
    try {
        // The unique_ptr owns the context until release, so a throw from any later step frees the
        // half-made one.
        auto context = std::make_unique<SoftContext>(request);
        context->depthWidth = request.bitmap->Width;
        context->depthHeight = request.bitmap->Height;
        context->renderer = std::make_unique<Renderer>(ThreadCountSetting());
        AcceptHandOvers(*context);
        *error = W3D_SUCCESS;
        return context.release();
    } catch (const std::exception&) {
        *error = static_cast<uint32_t>(W3D_NOMEMORY);
        return nullptr;
    }
}

int32_t AllocDepthBuffer(SoftContext& context) {
    // Queued draws may hold a pointer to the old storage, which assign can reallocate.
    context.renderer->Quiesce();
    try {
        context.depth.assign(size_t(context.depthWidth) * context.depthHeight, 0.0f);
    } catch (const std::bad_alloc&) {
        return W3D_NOZBUFFER;
    }
    return context.depth.empty() ? W3D_NOZBUFFER : W3D_SUCCESS;
}

int32_t ClearDepthBuffer(SoftContext& context, float value) {
    if (context.depth.empty()) return W3D_NOZBUFFER;
    // The whole buffer, whatever the scissor or yOffset.
    ClipRect all{0, 0, static_cast<int32_t>(context.depthWidth), static_cast<int32_t>(context.depthHeight)};
    context.renderer->FillDepth(context.depth.data(), context.depthWidth, all, value);
    return W3D_SUCCESS;
}

int32_t FreeDepthBuffer(SoftContext& context) {
    if (context.depth.empty()) return W3D_NOZBUFFER;
    context.renderer->Quiesce();
    context.depth = {};
    return W3D_SUCCESS;
}

int32_t ClearColor(SoftContext& context, const W3D_Color& color) {
    context.renderer->FillPixels(*context.bitmap, context.yOffset, DrawClip(context), w3d::ClearPixel(color));
    return W3D_SUCCESS;
}

int32_t DrawElements(SoftContext& context, uint32_t indexType, uint32_t count, const void* indices) {
    DrawJob job{};
    job.vertices = context.vertices;
    job.stride = context.vertexStride;
    job.indexType = indexType;
    job.indices = indices;
    // Up to two left-over indices are dropped: 7 make 2 triangles.
    job.triangleCount = count / 3;
    job.perspective = On(context, W3D_PERSPECTIVE);
    // Every draw ends the hand-over; only the one of exactly what was handed over takes it.
    const bool handedOver =
        context.handOver.Claim(context.vertices, context.vertexStride, job.perspective, indexType, count, indices);
    job.handOver = handedOver ? &context.handOver : nullptr;
    job.gouraud = On(context, W3D_GOURAUD);
    // Front faces turn counter-clockwise as the viewer sees them (y up in eye space); their
    // signed area in y-down pixel coordinates is negative, so culling drops the positive ones.
    job.cull = On(context, W3D_CULLFACE) ? Cull::Clockwise : Cull::None;

    RenderTarget& target = job.target;
    BitMap& bitmap = *context.bitmap;
    target.pixels = bitmap.Pixels;
    // BytesPerRow counts bytes, the stride 4-byte pixels: 2560 becomes 640.
    target.pixelStride = bitmap.BytesPerRow / 4;
    target.yOffset = context.yOffset;
    target.clip = DrawClip(context);
    PixelPipeline& pipeline = job.pipeline;
    pipeline.depthTest = On(context, W3D_ZBUFFER);
    pipeline.depthWrite = On(context, W3D_ZBUFFERUPDATE);
    // The depth buffer is sized by the bitmap the context was made with, and the current bitmap
    // may be larger. With 640 x 480 depths and an 800 x 600 bitmap the clip shrinks to at most 640
    // x 480; otherwise depth accesses would run past the rows and the end.
    if (!context.depth.empty() && (pipeline.depthTest || pipeline.depthWrite)) {
        target.depth = context.depth.data();
        target.depthStride = context.depthWidth;
        target.clip.x1 = std::min(target.clip.x1, static_cast<int32_t>(context.depthWidth));
        target.clip.y1 = std::min(target.clip.y1, static_cast<int32_t>(context.depthHeight));
    }
    pipeline.depthCompare = context.depthCompare;
    pipeline.blend = On(context, W3D_BLENDING);
    pipeline.sourceFactor = context.sourceFactor;
    pipeline.destinationFactor = context.destinationFactor;
    pipeline.combiner = context.combiner;
    if (On(context, W3D_TEXMAPPING))
        for (int unit = 0; unit < 2; ++unit) {
            W3D_Texture* texture = context.units[unit];
            // Leaves before anything reaches the renderer, though the hand-over above has been
            // claimed by then.
            if (texture != nullptr && CompleteLevels(*texture) != W3D_SUCCESS) return W3D_NOMEMORY;
            pipeline.stageTexture[unit] = texture;
        }
    pipeline.specular = On(context, W3D_SPECULAR);
    // A bitmap of depth 16 can dither, one of 24 or 32 does not.
    pipeline.dither = On(context, W3D_DITHERING) && bitmap.Depth < 24;
    PreparePipeline(pipeline);
    job.bitmap = context.bitmap;
    try {
        context.renderer->Draw(job);  // copies the indices and vertices it is given, or takes those handed over
    } catch (const std::bad_alloc&) {
        return W3D_NOMEMORY;
    }
    return W3D_SUCCESS;
}

}  // namespace host::raster
