/*
 * Judges the arguments of rasterizer calls, mostly by comparing them with the few values that are
 * supported, and converts a clear colour to a pixel. The checks keep nothing between calls and can
 * run in any order. Two functions also write through a reference: ReadContextRequest resets its
 * request even when it then returns false, while ChangeState touches the states only on success.
 */
#include "host/w3d/argument_rules.h"

#include "host/exec/tag_list.h"
#include "host/w3d/settings.h"
#include "host/w3d/texture_chain.h"

namespace host::w3d {

namespace {

constexpr uint32_t kKnownStates = W3D_AUTOTEXMANAGEMENT | W3D_TEXMAPPING | W3D_PERSPECTIVE | W3D_GOURAUD | W3D_ZBUFFER |
                                  W3D_ZBUFFERUPDATE | W3D_BLENDING | W3D_FOGGING | W3D_DITHERING | W3D_SPECULAR |
                                  W3D_CULLFACE | W3D_STATE_EXTRA_A | W3D_STATE_EXTRA_B;

bool ValidFactor(uint32_t factor) {
    return factor == W3D_ONE || factor == W3D_SRC_ALPHA || factor == W3D_ONE_MINUS_SRC_ALPHA;
}

}  // namespace

bool ReadContextRequest(const TagItem* tags, ContextRequest& request) {
    request = {};
    for (const TagItem& tag : TagList(tags)) {
        // Tags other than these two are passed over, and a repeated tag overrides the earlier one.
        if (tag.ti_Tag == W3D_CC_BITMAP) request.bitmap = reinterpret_cast<BitMap*>(tag.ti_Data);
        if (tag.ti_Tag == W3D_CC_YOFFSET) request.yOffset = static_cast<int32_t>(tag.ti_Data);
    }
    return ValidDrawBitmap(request.bitmap);
}

int32_t ChangeState(uint32_t& states, uint32_t state, uint32_t action) {
    if (action != W3D_ENABLE && action != W3D_DISABLE) return W3D_ILLEGALINPUT;
    // Tested ahead of the mask below, which does not list this state.
    if (state == W3D_STATE_EXTRA_C) return W3D_SUCCESS;
    // Exactly one bit may be set: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails. Zero would pass
    // that test, so it is refused separately.
    if (state == 0 || (state & ~kKnownStates) != 0 || (state & (state - 1)) != 0) return W3D_ILLEGALINPUT;
    if (action == W3D_ENABLE)
        states |= state;
    else
        states &= ~state;
    return W3D_SUCCESS;
}

bool ValidDrawBitmap(const BitMap* bitmap) {
    // Four bytes a pixel: a width of 640 needs rows of at least 2560 bytes.
    return bitmap != nullptr && bitmap->Pixels != nullptr && bitmap->BytesPerRow >= size_t(bitmap->Width) * 4;
}

bool ValidBlendFactors(uint32_t source, uint32_t destination) {
    return ValidFactor(source) && ValidFactor(destination);
}

bool ValidFrontFace(uint32_t direction) { return direction == W3D_CCW; }

bool ValidDepthCompare(uint32_t mode) { return mode == W3D_Z_GEQUAL || mode == W3D_Z_LEQUAL || mode == W3D_Z_GREATER; }

bool ValidVertexArray(const void* array, uint32_t stride, uint32_t format) {
    return array != nullptr && format == W3D_VERTEXFORMAT_DRAWVERTEX && stride >= W3D_DRAWVERTEX_BYTES;
}

bool ValidDraw(uint32_t primitive, uint32_t indexType, uint32_t count, const void* indices, const void* vertices) {
    if (primitive != W3D_PRIMITIVE_TRIANGLES || (indexType != W3D_INDEX_UWORD && indexType != W3D_INDEX_ULONG))
        return false;
    return count == 0 || (indices != nullptr && vertices != nullptr);
}

bool ValidHint(uint32_t mode) { return mode >= W3D_HINT_FIRST && mode <= W3D_HINT_LAST; }

bool ValidFilters(uint32_t minFilter, uint32_t magFilter) {
    bool minValid = minFilter == W3D_NEAREST || minFilter == W3D_LINEAR || minFilter == W3D_LINEAR_MIP_LINEAR;
    bool magValid = magFilter == W3D_NEAREST || magFilter == W3D_LINEAR;
    return minValid && magValid;
}

bool ValidLevelUpdate(const void* image, int32_t level, uint32_t imageWidth, uint32_t imageHeight) {
    return image != nullptr && level >= 0 && uint32_t(level) < ChainLength(imageWidth, imageHeight);
}

bool ValidWrap(uint32_t sMode, uint32_t tMode) { return sMode == W3D_REPEAT && tMode == W3D_REPEAT; }

uint32_t ClearPixel(const W3D_Color& color) {
    auto byte = [](float v) {
        // NaN fails the first comparison and becomes 0 before the cast, which would be undefined
        // for it. Adding 0.5 makes truncation round: 0.5 gives 128, and 1.0 gives 255.
        return static_cast<uint32_t>((v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f + 0.5f);
    };
    return byte(color.a) << 24 | byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
}

uint32_t QueryAnswer(uint32_t query) { return query == W3D_Q_DXT1 ? Dxt1QueryAnswer() : 0; }

}  // namespace host::w3d
