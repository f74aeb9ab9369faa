// What the rasterizer interface takes from its callers, judged by the front whichever driver
// draws, what a new context starts with, and what a scissor and a clear colour mean. The
// drivers apply what passes.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/warp3d.h"

namespace host::w3d {

constexpr uint32_t kInitialStates = W3D_GOURAUD | W3D_PERSPECTIVE | W3D_TEXMAPPING;
constexpr uint32_t kInitialDepthCompare = W3D_Z_LEQUAL;
constexpr uint32_t kInitialSourceFactor = W3D_SRC_ALPHA, kInitialDestinationFactor = W3D_ONE_MINUS_SRC_ALPHA;

// The draw region a context's creation tags name (W3D_CC_BITMAP, W3D_CC_YOFFSET).
struct ContextRequest {
    BitMap* bitmap = nullptr;
    int32_t yOffset = 0;
};
// False for tags without a bitmap drawing can go to.
bool ReadContextRequest(const TagItem* tags, ContextRequest& request);

// Sets or clears one known state in `states`; W3D_STATE_EXTRA_C is accepted and changes
// nothing. W3D_ILLEGALINPUT, with `states` unchanged, for any other value or action.
int32_t ChangeState(uint32_t& states, uint32_t state, uint32_t action);

// A bitmap drawing can go to: 32-bit pixels, rows at least as long as the width.
bool ValidDrawBitmap(const BitMap* bitmap);
bool ValidBlendFactors(uint32_t source, uint32_t destination);
// The engine's winding is the only one there is; culling always keeps its front faces.
bool ValidFrontFace(uint32_t direction);
// Other modes are ignored rather than refused: the call returns nothing.
bool ValidDepthCompare(uint32_t mode);
bool ValidVertexArray(const void* array, uint32_t stride, uint32_t format);
// Independent triangles by 16- or 32-bit indices; past nothing to draw, indices and vertices.
bool ValidDraw(uint32_t primitive, uint32_t indexType, uint32_t count, const void* indices, const void* vertices);
bool ValidHint(uint32_t mode);
bool ValidFilters(uint32_t minFilter, uint32_t magFilter);
// A level of an image imageWidth x imageHeight at level 0, handed over again.
bool ValidLevelUpdate(const void* image, int32_t level, uint32_t imageWidth, uint32_t imageHeight);
// Repeat is the only wrap there is.
bool ValidWrap(uint32_t sMode, uint32_t tMode);

// A draw rectangle (x0, y0, x1, y1, y down; the driver's own type) narrowed to the scissor.
template <class Rectangle>
Rectangle WithinScissor(Rectangle clip, const W3D_Scissor& s) {
    clip.x0 = std::max(clip.x0, s.left);
    clip.y0 = std::max(clip.y0, s.top);
    clip.x1 = static_cast<int32_t>(std::min<int64_t>(clip.x1, int64_t(s.left) + s.width));
    clip.y1 = static_cast<int32_t>(std::min<int64_t>(clip.y1, int64_t(s.top) + s.height));
    return clip;
}

// The bitmap's ARGB word for a clear colour: each channel clamped to [0, 1], rounded to
// 8 bits; NaN is 0.
uint32_t ClearPixel(const W3D_Color& color);

// What W3D_Query answers: the DXT1 query as the settings say, 0 for any other.
uint32_t QueryAnswer(uint32_t query);

}  // namespace host::w3d
