// One draw call per batch: the per-Sub pipeline, the projection to the screen, the batch states.
#include "render/batchs.h"

#include <algorithm>
#include <cstdio>

#include "assets/objects.h"
#include "maths/float4.h"
#include "platform/hand_over.h"
#include "platform/parallel.h"
#include "platform/workspace.h"
#include "render/clipping.h"
#include "render/lights.h"
#include "render/material.h"
#include "render/particles.h"
#include "render/transform.h"

uint8_t PAR = 0;

namespace {

// c * 0.5 + 0.5 rounded once to float, which is what the same sum in double precision gives
// once rounded to float: the halving is exact (but for the tiniest c, whose sum is 0.5 either
// way), and a sum of two floats rounded to double and then to float is the sum rounded to
// float, as double carries more than twice float's precision plus two bits.
// The alpha lane is scaled by 1 and offset by -0, which leaves every value as it is.
Float4 toColourRange(Float4 c) {
    const Float4 scale = {0.5f, 0.5f, 0.5f, 1.0f}, offset = {0.5f, 0.5f, 0.5f, -0.0f};
    return c * scale + offset;
}

// Lane by lane what `if (c < 0) c = 0; if (c > 1) c = 1;` gives, a NaN and -0 kept; the alpha
// lane's bounds are infinite, so that it passes unchanged.
Float4 clampUnit(Float4 c) {
    constexpr float kInf = __builtin_inff();
    const Float4 low = {0.0f, 0.0f, 0.0f, -kInf}, high = {1.0f, 1.0f, 1.0f, kInf};
    return lesser(high, greater(low, c));
}

// Particles are added onto the picture without the second colour and without writing depth;
// meshes are alpha-blended, add their specular colour and write depth.
void setBatchStates() {
    W3D_Context* context = WS->context;
    const bool particles = PAR != 0;
    IWarp3D->W3D_SetState(context, W3D_BLENDING, W3D_ENABLE);
    IWarp3D->W3D_SetBlendMode(context, W3D_SRC_ALPHA, particles ? W3D_ONE : W3D_ONE_MINUS_SRC_ALPHA);
    IWarp3D->W3D_SetState(context, W3D_SPECULAR, particles ? W3D_DISABLE : W3D_ENABLE);
    IWarp3D->W3D_SetState(context, W3D_ZBUFFERUPDATE, particles ? W3D_DISABLE : W3D_ENABLE);
}

// The batch's states and material, its draw, and the buffers emptied.
void submit() {
    setBatchStates();
    KOV_BindMaterial(static_cast<int>(WS->currentMaterial));
    if (WS->indexCount != 0) {
        IWarp3D->W3D_DrawElements(WS->context, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, WS->indexCount, WS->indices);
    }
    WS->vertexCount = 0;
    WS->indexCount = 0;
}

// Whether the Sub's own vertices and triangles fit what is left of the buffers; the
// vertices that clipping adds are bounded by the clipper itself.
bool fitsBuffers(const Sub* sub) {
    const uint64_t vertexRoom = uint64_t(WS->vertexCapacity) - WS->vertexCount;
    const uint64_t indexRoom = uint64_t(WS->indexCapacity) - WS->indexCount;
    return sub->vertexCount <= vertexRoom && 3 * uint64_t(sub->triangleCount) <= indexRoom;
}

// The per-vertex stages go over the vertices in parts that the host's threads take at once: a
// record depends on its own vertex alone, so each gets exactly what one pass of each stage over
// the whole buffer gives it, whoever computes it and in whatever order.

// Within a part, transform and lighting take a run of vertices at a time, so that the lighting
// finds the run's records in the core's own cache, where the transform has just left them,
// instead of reading the mesh and the vertex buffer from memory a second time.
constexpr uint32_t kRunVertices = 256;

void transformAndLight(const Sub* sub) {
    DrawVertex* records = WS->vertices + WS->vertexCount;
    inParts(sub->vertexCount, [&](uint32_t, uint32_t first, uint32_t count) {
        for (uint32_t at = first; at < first + count; at += kRunVertices) {
            const uint32_t run = std::min(kRunVertices, first + count - at);
            transformVertices(sub->vertices + at, run, records + at);
            lightVertices(sub, sub->vertices + at, run, records + at);
        }
    });
}

// Eye space to the screen, with the depth of this frame's half of the range.
struct ScreenMapping {
    float scaleX, offsetX, scaleY, offsetY, depthScale;
    bool fullPath;  // the light vector into the colour range, and both colours clamped
};

void project(const ScreenMapping& mapping, DrawVertex* vertices, uint32_t count) {
    const ScreenMapping map = mapping;  // a copy the records cannot alias, held in registers
    for (uint32_t i = 0; i < count; i++) {
        DrawVertex& v = vertices[i];
        const float w = -1.0f / v.z;
        v.tex0[2] = w;
        v.tex1[0] = v.tex0[0];
        v.tex1[1] = v.tex0[1];
        v.tex1[2] = w;
        v.x = (v.x * w) * map.scaleX + map.offsetX;
        v.y = (v.y * w) * map.scaleY + map.offsetY;
        v.z = map.depthScale * w + 0.5f;
        if (map.fullPath) {
            // The light vector arrives signed; the combiner takes it in the colour range. The
            // four components of each colour at once.
            storeFloat4(v.color0, clampUnit(toColourRange(loadFloat4(v.color0))));
            storeFloat4(v.color1, clampUnit(loadFloat4(v.color1)));
        }
    }
}

ScreenMapping screenMapping() {
    const float W = static_cast<float>(WS->width);
    const float H = static_cast<float>(WS->height);
    const float L = WS->frustumLeft, R = WS->frustumRight;
    const float B = WS->frustumBottom, T = WS->frustumTop, N = WS->frustumNear;
    const float a = (L + R) / N, b = (R - L) / N;
    const float offsetX = (W - W * (a / b)) * 0.5f;
    const float scaleX = W / b;
    const float c = (T + B) / N, d = (B - T) / N;
    const float offsetY = (H - H * (c / d)) * 0.5f;
    const float scaleY = H / d;
    return {scaleX, offsetX, scaleY, offsetY, ztrick, !PAR && KOV_IsNormalMapped(WS->currentMaterial)};
}

// The rasterizer takes the batch as it is finished (platform/hand_over.h); null when it takes
// none.
W3D_HandOver* beginHandOver() {
    if (IHandOver == nullptr || WS->indexCount == 0) return nullptr;
    return IHandOver->Begin(WS->context, WS->vertices, sizeof(DrawVertex), WS->vertexCount, WS->indices,
                            WS->indexCount);
}

// Where part `part` of `parts` begins among count items, as inParts cuts them.
uint32_t partStart(uint32_t count, uint32_t part, uint32_t parts) { return uint32_t(uint64_t(count) * part / parts); }

// Finishes the batch in parts: each part its vertices a run at a time (finishRun(at, run)) and
// its share of the triangles (finishTriangles(first, count)), handing each over to the
// rasterizer as soon as it is final, while it is in the core's cache, so that the draw call
// need not read the buffers again.
template <typename FinishRun, typename FinishTriangles>
void finishAndHandOver(const FinishRun& finishRun, const FinishTriangles& finishTriangles) {
    const uint32_t vertexCount = WS->vertexCount, triangleCount = WS->indexCount / 3;
    W3D_HandOver* handOver = beginHandOver();
    const uint32_t parts = partsOf(vertexCount);
    inParts(vertexCount, [&](uint32_t part, uint32_t first, uint32_t count) {
        for (uint32_t at = first; at < first + count; at += kRunVertices) {
            const uint32_t run = std::min(kRunVertices, first + count - at);
            finishRun(at, run);
            if (handOver) IHandOver->Vertices(handOver, at, run);
        }
        const uint32_t from = partStart(triangleCount, part, parts), to = partStart(triangleCount, part + 1, parts);
        finishTriangles(from, to - from);
        if (handOver) IHandOver->Indices(handOver, 3 * from, 3 * (to - from));
    });
}

// A Sub that no plane cuts, alone in the buffers: each run of vertices goes through every stage
// at once, from the mesh to the rasterizer, and each part writes the indices of its share of
// the triangles as clipping would. What each record and index gets is what the stages one after
// the other give it.
void renderUncut(const Sub* sub) {
    WS->vertexCount = sub->vertexCount;
    WS->indexCount = 3 * sub->triangleCount;
    const ScreenMapping map = screenMapping();
    DrawVertex* records = WS->vertices;
    finishAndHandOver(
        [&](uint32_t at, uint32_t run) {
            transformVertices(sub->vertices + at, run, records + at);
            lightVertices(sub, sub->vertices + at, run, records + at);
            project(map, records + at, run);
        },
        [&](uint32_t first, uint32_t count) { acceptTriangles(sub->triangles, first, count, 0, WS->indices); });
    submit();
}

}  // namespace

void KOV_RenderSub(Sub* sub) {
    KOV_CheckBounding(sub);
    if (WS->cullState == -1) return;
    // A model larger than the workspace was opened for is not drawn rather than written
    // past the buffers.
    if (!fitsBuffers(sub)) {
        if (!WS->toldTooLarge) {
            std::fprintf(stderr, "quorvex: a model piece of %u vertices and %u triangles does not fit the "
                         "drawing buffers; it is not drawn\n", sub->vertexCount, sub->triangleCount);
            WS->toldTooLarge = 1;
        }
        return;
    }
    WS->currentMaterial = sub->material;
    if (WS->cullState == 0 && WS->vertexCount == 0 && WS->indexCount == 0) {
        renderUncut(sub);
        return;
    }
    transformAndLight(sub);
    KOV_ClipFrustum(sub);
    KOV_RenderBatch();
}

void KOV_RenderBatch() {
    const ScreenMapping map = screenMapping();
    DrawVertex* records = WS->vertices;
    finishAndHandOver([&](uint32_t at, uint32_t run) { project(map, records + at, run); }, [](uint32_t, uint32_t) {});
    submit();
}

void KOV_RenderParticle(Particle* p) {
    PAR = 1;
    WS->currentMaterial = static_cast<uint32_t>(p->material);
    KOV_TransformParticle(p);
    KOV_RenderBatch();
    PAR = 0;
}
