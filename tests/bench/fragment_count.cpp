/*
 * Records the draws that pass through a wrapped Warp3D interface and later replays them to count
 * pixels. The wrapper notes the culling state and vertex array as they are set, and copies
 * vertices and indices at each draw, before forwarding the call. The replay adds one step of red
 * per layer on a cleared bitmap, so a pixel covered by three triangles counts three times. The
 * capture state is shared by the whole program, so one capture can run at a time.
 */
#include "tests/bench/fragment_count.h"

#include <algorithm>
#include <cstring>

#include "host/w3d/interfaces.h"

namespace {

struct CaptureState {
    Warp3DIFace* forward = nullptr;
    std::vector<CapturedDraw>* out = nullptr;
    const uint8_t* array = nullptr;
    uint32_t stride = W3D_DRAWVERTEX_BYTES;
    bool cull = false;
};
CaptureState capture;
Warp3DIFace capturing;

int32_t CaptureState_(W3D_Context* c, uint32_t state, uint32_t action) {
    if (state == W3D_CULLFACE) capture.cull = action == W3D_ENABLE;
    return capture.forward->W3D_SetState(c, state, action);
}

// Keeps just the pointer: how many vertices matter is known only once a draw brings its indices.
int32_t CaptureArray(W3D_Context* c, void* array, uint32_t stride, uint32_t format, uint32_t flags) {
    capture.array = static_cast<const uint8_t*>(array);
    capture.stride = stride;
    return capture.forward->W3D_InterleavedArray(c, array, stride, format, flags);
}

int32_t CaptureDraw(W3D_Context* c, uint32_t primitive, uint32_t indexType, uint32_t count, const void* indices) {
    CapturedDraw draw;
    draw.cull = capture.cull;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t index = 0;
        if (indexType == W3D_INDEX_ULONG) std::memcpy(&index, static_cast<const uint32_t*>(indices) + n, 4);
        else {
            uint16_t word;
            std::memcpy(&word, static_cast<const uint16_t*>(indices) + n, 2);
            index = word;
        }
        draw.indices.push_back(index);
    }
    // The highest index sets how much to copy: indices 0, 2, 5 need six records, unused ones
    // included, so that the indices stay valid unchanged.
    uint32_t records = draw.indices.empty() ? 0 : *std::max_element(draw.indices.begin(), draw.indices.end()) + 1;
    // The copy is packed at W3D_DRAWVERTEX_BYTES whatever the source stride, which is the layout
    // the replay passes on.
    draw.records.resize(size_t(records) * W3D_DRAWVERTEX_BYTES);
    for (uint32_t n = 0; n < records; ++n)
        std::memcpy(&draw.records[size_t(n) * W3D_DRAWVERTEX_BYTES], capture.array + size_t(n) * capture.stride,
                    W3D_DRAWVERTEX_BYTES);
    capture.out->push_back(std::move(draw));
    return capture.forward->W3D_DrawElements(c, primitive, indexType, count, indices);
}

}  // namespace

Warp3DIFace* CapturingInterface(Warp3DIFace* iface, std::vector<CapturedDraw>* out) {
    // Also resets culling to off, so a W3D_CULLFACE set before this call, or not through the
    // returned interface, is not seen. A second call redirects the interface handed out earlier,
    // and out must outlive its use.
    capture = {iface, out};
    capturing = *iface;
    capturing.W3D_SetState = CaptureState_;
    capturing.W3D_InterleavedArray = CaptureArray;
    capturing.W3D_DrawElements = CaptureDraw;
    return &capturing;
}

uint64_t CoveredPixels(uint32_t width, uint32_t height, const std::vector<CapturedDraw>& draws) {
    Warp3DIFace* w3d = HostWarp3DInterface();
    std::vector<uint32_t> pixels(size_t(width) * height, 0);
    BitMap bitmap{width, height, width * 4, 32, pixels.data()};
    const TagItem tags[] = {{W3D_CC_BITMAP, reinterpret_cast<uintptr_t>(&bitmap)}, {TAG_DONE, 0}};
    uint32_t error = 0;
    W3D_Context* context = w3d->W3D_CreateContextTags(&error, tags);
    // A failed context also yields 0, the same as draws that cover nothing.
    if (context == nullptr) return 0;
    for (uint32_t state : {W3D_TEXMAPPING, W3D_ZBUFFER, W3D_ZBUFFERUPDATE, W3D_SPECULAR, W3D_DITHERING, W3D_PERSPECTIVE})
        w3d->W3D_SetState(context, state, W3D_DISABLE);
    w3d->W3D_SetState(context, W3D_GOURAUD, W3D_ENABLE);
    w3d->W3D_SetState(context, W3D_BLENDING, W3D_ENABLE);
    w3d->W3D_SetBlendMode(context, W3D_ONE, W3D_ONE);
    static const TagItem diffuseOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_SELECT_PREVIOUS},
                                          {TAG_DONE, 0}};
    w3d->W3D_SetTextureBlendTags(context, diffuseOnly);
    // Holds the recoloured vertices until W3D_WaitIdle, since drawing may go on after a draw call
    // returns. Growing the outer vector moves the inner ones without moving their data.
    std::vector<std::vector<uint8_t>> copies;
    for (const CapturedDraw& draw : draws) {
        // One count of red per covered pixel: the sum stays exact up to 255 layers.
        std::vector<uint8_t> records = draw.records;
        const float count[4] = {1.0f / 255.0f, 0.0f, 0.0f, 1.0f};
        for (size_t offset = 0; offset < records.size(); offset += W3D_DRAWVERTEX_BYTES)
            std::memcpy(&records[offset + W3D_DRAWVERTEX_COLOR0], count, sizeof count);
        copies.push_back(std::move(records));
        w3d->W3D_SetState(context, W3D_CULLFACE, draw.cull ? W3D_ENABLE : W3D_DISABLE);
        w3d->W3D_InterleavedArray(context, copies.back().data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX,
                                  W3D_ARRAYFLAG_DEFAULT);
        // The primitive type is not captured; every draw is replayed as a triangle list.
        w3d->W3D_DrawElements(context, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, uint32_t(draw.indices.size()),
                              draw.indices.data());
    }
    // The bitmap may be read only once drawing has finished.
    w3d->W3D_WaitIdle(context);
    w3d->W3D_DestroyContext(context);
    uint64_t covered = 0;
    // Red sits in bits 16 to 23 and holds the pixel's layer count.
    for (uint32_t pixel : pixels) covered += pixel >> 16 & 255;
    return covered;
}
