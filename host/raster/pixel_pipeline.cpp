/*
 * Works out what colour each covered pixel of a triangle gets and writes it, with its depth, into
 * the render target. PreparePipeline comes first: from the combiner and textures it derives the
 * program, the texture views and the flags that the shading reads. A BoxShader then covers one box
 * of the target; its Shade hands triangles to a table of lane kernels, or shades them here pixel
 * by pixel when there is no table or the box reaches too far. The kernels may leave fragments
 * queued in the shared batch, which Finish writes out, so scalar shading calls it before touching
 * any pixel.
 */
#include "host/raster/pixel_pipeline.h"

#include <algorithm>
#include <cmath>

#include "host/raster/color4.h"
#include "host/raster/sampler.h"
#include "host/raster/tier_table.h"

namespace host::raster {

namespace {

inline Color4 White() { return Splat(1.0f); }
inline Color4 Black() { return MakeColor(0.0f, 0.0f, 0.0f, 1.0f); }

inline Color4 Unpack(uint32_t pixel) { return FromTexel(pixel) * Splat(1.0f / 255.0f); }

// Ordered dither down to the 5-6-5 levels a bitmap under 24 bits keeps, widened back to 8 bits.
inline uint32_t PackDithered(Color4 c, int32_t x, int32_t y) {
    // Each rank 0 to 15 occurs once, so a 4 x 4 block of pixels sees 16 evenly spaced thresholds
    // from 0.03125 to 0.96875. A 5-bit channel at 0.5 scales to 15.5: the eight pixels of rank 8
    // and up reach level 16, the others stay at 15, and the block averages 15.5.
    static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    float threshold = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
    float channel[4];
    Channels(Clamp01(c), channel);
    auto level = [&](float v, uint32_t bits) {
        uint32_t top = (1u << bits) - 1;
        uint32_t q = std::min(top, static_cast<uint32_t>(v * float(top) + threshold));
        // The top bits are repeated below, so that full range stays full range: 31 in 5 bits
        // becomes 248 | 7 = 255, 63 in 6 bits becomes 252 | 3 = 255, and 0 stays 0.
        return (q << (8 - bits)) | (q >> (2 * bits - 8));
    };
    // Channel 0 lies in the low byte and the middle channel gets the sixth bit. Alpha is taken
    // from the undithered pixel.
    return (ToPixel(c) & 0xff000000u) | level(channel[2], 5) << 16 | level(channel[1], 6) << 8 | level(channel[0], 5);
}

// Any compare mode other than the two named here is treated as less-or-equal. A NaN depth fails in
// all three.
inline bool DepthPasses(uint32_t compare, float z, float stored) {
    if (compare == W3D_Z_GEQUAL) return z >= stored;
    if (compare == W3D_Z_GREATER) return z > stored;
    return z <= stored;
}

// Factors other than the two alpha ones count as one, so they leave their side of the blend
// unscaled.
inline float BlendFactor(uint32_t factor, float sourceAlpha) {
    if (factor == W3D_SRC_ALPHA) return sourceAlpha;
    if (factor == W3D_ONE_MINUS_SRC_ALPHA) return 1.0f - sourceAlpha;
    return 1.0f;
}

// Alpha in the result is of no account, since Combine replaces it. An unknown operation passes the
// previous stage's colour through.
inline Color4 Operate(uint32_t op, Color4 a, Color4 b, Color4 previous) {
    switch (op) {
        case W3D_COMBINE_DOT3: return Splat(std::clamp(Dot3(a, b), 0.0f, 1.0f));
        case W3D_COMBINE_MODULATE: return a * b;
        case W3D_COMBINE_ADD: return Clamp01(a + b);
        default: return previous;
    }
}

// The attributes of one pixel, evaluated on demand as (value + ddy * fy) + ddx * fx from the
// triangle's box corner; the lane kernels evaluate them in the same order.
struct PixelAttributes {
    const SetupTriangle& t;
    const TriangleConstants& constants;
    const float* rowValue;  // value + ddy * fy
    float fx;
    // Stays 1 until the depth test has passed, which spares rejected pixels the division. Depth is
    // used as interpolated; colours and coordinates must be multiplied by this.
    float invW;
    float operator[](int k) const { return rowValue[k] + t.ddx[k] * fx; }
};

// The coordinates (u, v) of a unit at this pixel, and the mip level from their exact
// screen-space derivatives with u scaled by width and v by height.
struct UnitCoords {
    float u, v, lod;
};

// With u = U / W, the quotient rule gives du/dx = (dU/dx - u * dW/dx) / W, hence the attribute
// gradients corrected by W's. Rho2 is the squared length of the longer of the two footprint axes,
// and halving its logarithm replaces a square root: 4 texels a pixel give rho2 = 16 and a lod of
// 2.
inline UnitCoords Coords(const PixelAttributes& at, int unit, float width, float height) {
    const SetupTriangle& t = at.t;
    int ku = kAttrU0 + 2 * unit, kv = ku + 1;
    float u = at[ku] * at.invW, v = at[kv] * at.invW;
    float dudx = (t.ddx[ku] - u * t.ddx[kAttrW]) * at.invW * width;
    float dvdx = (t.ddx[kv] - v * t.ddx[kAttrW]) * at.invW * height;
    float dudy = (t.ddy[ku] - u * t.ddy[kAttrW]) * at.invW * width;
    float dvdy = (t.ddy[kv] - v * t.ddy[kAttrW]) * at.invW * height;
    float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return {u, v, 0.5f * FastLog2(rho2)};
}

// Passes the real width and height, so that textures that are not square get a correct lod too;
// the specialised programs take a shortcut that needs square ones.
inline Color4 SampleUnit(const W3D_Texture& texture, const PixelAttributes& at, int unit) {
    UnitCoords c = Coords(at, unit, float(texture.width), float(texture.height));
    return SampleTexture(texture, c.u, c.v, c.lod);
}

inline Color4 DiffuseAt(const PixelAttributes& at) {
    Color4 diffuse = Clamp01(
        MakeColor(at[kAttrDiffuse], at[kAttrDiffuse + 1], at[kAttrDiffuse + 2], at[kAttrDiffuse + 3]) * Splat(at.invW));
    // Alpha is then exactly 1 whatever the interpolation rounds to, and a value just under 1 would
    // miss the opaque case in ShadeRows.
    return at.constants.unitAlpha ? WithAlpha(diffuse, 1.0f) : diffuse;
}

inline Color4 SpecularAt(const PixelAttributes& at) {
    return WithAlpha(Clamp01(MakeColor(at[kAttrSpecular], at[kAttrSpecular + 1], at[kAttrSpecular + 2], 0.0f) *
                             Splat(at.invW)),
                     1.0f);
}

// Runs the stages in order, each seeing the result of the one before; the first sees the diffuse
// colour as previous. Colour follows the stage's operation, but alpha is a running product of the
// diffuse alpha and that of each texture read: 0.5 with a texel of 0.5 gives 0.25.
inline Color4 Combine(const PixelPipeline& pipeline, const PixelAttributes& at) {
    Color4 diffuse = DiffuseAt(at);
    Color4 specular = pipeline.readsSpecular ? SpecularAt(at) : Black();
    Color4 previous = diffuse;
    for (int n = 0; n < pipeline.combiner.activeStages; ++n) {
        const CombinerStage& stage = pipeline.combiner.stages[n];
        // White is neutral in a modulate and has alpha 1, so a stage whose texture is missing
        // leaves both unchanged.
        Color4 texel = White();
        if (pipeline.readsTexture[n] && pipeline.stageTexture[n] != nullptr) texel = SampleUnit(*pipeline.stageTexture[n], at, n);
        auto argument = [&](uint32_t arg) {
            if (arg == W3D_ARG_DIFFUSE) return diffuse;
            if (arg == W3D_ARG_TEXTURE) return texel;
            if (arg == W3D_ARG_SPECULAR) return specular;
            return previous;
        };
        Color4 result = Operate(stage.colorOp, argument(stage.arg1), argument(stage.arg2), previous);
        previous = WithAlpha(result, Alpha(previous) * (pipeline.readsTexture[n] ? Alpha(texel) : 1.0f));
    }
    return previous;
}

using Program = PixelPipeline::Program;

// Accepts the arguments in either order, as the operations asked for here are symmetric.
bool IsStage(const CombinerStage& stage, uint32_t op, uint32_t a, uint32_t b) {
    return stage.colorOp == op && ((stage.arg1 == a && stage.arg2 == b) || (stage.arg1 == b && stage.arg2 == a));
}

// A null texture is not square, so a true result also tells ChooseProgram's callers that the unit
// may be dereferenced.
bool Square(const W3D_Texture* texture) { return texture != nullptr && texture->width == texture->height; }

// False when the texture has more levels than a view holds.
bool MakeView(const W3D_Texture& texture, TextureView& view) {
    if (texture.levels.size() > size_t(TextureView::kMaxLevels)) return false;
    view = {};
    for (size_t n = 0; n < texture.levels.size(); ++n) {
        const TextureLevel& level = texture.levels[n];
        // A level not given (never read) keeps no rows.
        const uint32_t rowStep = level.texels.empty() ? 0 : level.tileRowSize - TextureLevel::kTile;
        view.levels[n] = {level.texels.data(), level.width - 1,    level.height - 1, rowStep,
                          float(level.width),  float(level.height)};
    }
    view.usableLevels = texture.usableLevels;
    view.minFilter = texture.minFilter;
    view.magFilter = texture.magFilter;
    view.nearestFilter = texture.minFilter == W3D_NEAREST || texture.magFilter == W3D_NEAREST;
    return true;
}

// Chosen at compile time, so the pixel loop has no branch on the program. The two specialised
// forms must keep matching what Combine gives for the stages ChooseProgram recognises, alpha
// product included.
template <Program P>
inline Color4 Shade(const PixelPipeline& pipeline, const PixelAttributes& at) {
    if constexpr (P == Program::Generic) {
        return Combine(pipeline, at);
    } else if constexpr (P == Program::NormalMapped) {
        // colour texture x dot3(normal map, light vector) + specular. The lod of a square
        // texture is the one of the normalised coordinates plus its log2 size.
        UnitCoords c0 = Coords(at, 0, 1.0f, 1.0f);
        // Sizes add as logarithms: a step of 1/64 of the texture per pixel is lod -6, and a width
        // of 256 adds 8, giving level 2. This lets two textures of different size share one set of
        // coordinates.
        Color4 texels[2];
        if (at.constants.sharedCoords && pipeline.alikeUnits) {
            const W3D_Texture* const units[2] = {pipeline.stageTexture[0], pipeline.stageTexture[1]};
            SampleTextures(units, c0.u, c0.v, c0.lod + pipeline.log2Size[0], texels);
        } else {
            UnitCoords c1 = at.constants.sharedCoords ? c0 : Coords(at, 1, 1.0f, 1.0f);
            texels[0] = SampleTexture(*pipeline.stageTexture[0], c0.u, c0.v, c0.lod + pipeline.log2Size[0]);
            texels[1] = SampleTexture(*pipeline.stageTexture[1], c1.u, c1.v, c1.lod + pipeline.log2Size[1]);
        }
        Color4 n = texels[0], c = texels[1];
        Color4 d = DiffuseAt(at);
        float dot = std::clamp(Dot3(n, d), 0.0f, 1.0f);
        return WithAlpha(Clamp01(c * Splat(dot) + SpecularAt(at)), Alpha(d) * Alpha(n) * Alpha(c));
    } else {
        // texture x diffuse + specular
        UnitCoords c0 = Coords(at, 0, 1.0f, 1.0f);
        Color4 t = SampleTexture(*pipeline.stageTexture[0], c0.u, c0.v, c0.lod + pipeline.log2Size[0]);
        Color4 d = DiffuseAt(at);
        return WithAlpha(Clamp01(t * d + SpecularAt(at)), Alpha(d) * Alpha(t));
    }
}

// Both ends of the ranges are inclusive, and they must lie within the target, as nothing here
// clips.
template <Program P>
void ShadeRows(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
               const RenderTarget& target, int32_t xs, int32_t xe, int32_t ys, int32_t ye) {
    bool useDepth = target.depth != nullptr && (pipeline.depthTest || pipeline.depthWrite);
    const Edge& e0 = t.edges[0];
    const Edge& e1 = t.edges[1];
    const Edge& e2 = t.edges[2];
    float rowValue[kAttributes];
    for (int32_t py = ys; py <= ye; ++py) {
        int64_t w0 = e0.stepX * xs + e0.stepY * py + e0.offset;
        int64_t w1 = e1.stepX * xs + e1.stepY * py + e1.offset;
        int64_t w2 = e2.stepX * xs + e2.stepY * py + e2.offset;
        float fy = float(py - t.minY);
        // Attributes are evaluated from the triangle's own corner, not summed up from xs, so a
        // pixel gets the same values whichever box the triangle is cut by.
        for (int k = 0; k < kAttributes; ++k) rowValue[k] = t.value[k] + t.ddy[k] * fy;
        // The vertical offset applies to the pixels alone; depth rows are indexed by py itself.
        uint32_t* row = target.pixels + size_t(py + target.yOffset) * target.pixelStride;
        float* depthRow = useDepth ? target.depth + size_t(py) * target.depthStride : nullptr;
        for (int32_t px = xs; px <= xe; ++px, w0 += e0.stepX, w1 += e1.stepX, w2 += e2.stepX) {
            // The OR is negative exactly when at least one edge value is, so one test covers three
            // edges. Zero counts as inside.
            if ((w0 | w1 | w2) < 0) continue;
            PixelAttributes at{t, constants, rowValue, float(px - t.minX), 1.0f};
            float z = at[kAttrZ];
            if (depthRow != nullptr && pipeline.depthTest && !DepthPasses(pipeline.depthCompare, z, depthRow[px]))
                continue;
            at.invW = 1.0f / at[kAttrW];
            Color4 color = Shade<P>(pipeline, at);
            // Alpha blending of an opaque fragment is a plain write.
            float alpha = Alpha(color);
            // At alpha 1 the factors are 1 and 0, so the blend would return the colour itself;
            // skipping it saves reading the target.
            bool opaque = alpha >= 1.0f && pipeline.sourceFactor == W3D_SRC_ALPHA &&
                          pipeline.destinationFactor == W3D_ONE_MINUS_SRC_ALPHA;
            if (pipeline.blend && !opaque) {
                Color4 under = Unpack(row[px]);
                color = color * Splat(BlendFactor(pipeline.sourceFactor, alpha)) +
                        under * Splat(BlendFactor(pipeline.destinationFactor, alpha));
            }
            row[px] = pipeline.dither ? PackDithered(color, px, py) : ToPixel(color);
            // Reached without a comparison when the depth test is off, so the depth is then
            // overwritten unconditionally.
            if (depthRow != nullptr && pipeline.depthWrite) depthRow[px] = z;
        }
    }
}

// Which program fits the combiner and textures.
Program ChooseProgram(const PixelPipeline& pipeline) {
    const Combiner& c = pipeline.combiner;
    const W3D_Texture* const* units = pipeline.stageTexture;
    // Both specialised programs add specular and use the square-texture lod, so lacking either
    // sends the pipeline to the generic one.
    if (!pipeline.specular || !Square(units[0])) return Program::Generic;
    if (c.activeStages == 3 && Square(units[1]) &&
        IsStage(c.stages[0], W3D_COMBINE_DOT3, W3D_ARG_TEXTURE, W3D_ARG_DIFFUSE) &&
        IsStage(c.stages[1], W3D_COMBINE_MODULATE, W3D_ARG_TEXTURE, W3D_ARG_PREVIOUS) &&
        IsStage(c.stages[2], W3D_COMBINE_ADD, W3D_ARG_PREVIOUS, W3D_ARG_SPECULAR))
        return Program::NormalMapped;
    // Previous in stage 0 is the diffuse colour. A stage that names diffuse directly is not
    // matched and runs through Combine instead.
    if (c.activeStages == 2 && IsStage(c.stages[0], W3D_COMBINE_MODULATE, W3D_ARG_TEXTURE, W3D_ARG_PREVIOUS) &&
        IsStage(c.stages[1], W3D_COMBINE_ADD, W3D_ARG_PREVIOUS, W3D_ARG_SPECULAR))
        return Program::Plain;
    return Program::Generic;
}

}  // namespace

// Must run again after a change to the combiner, the specular flag or the textures, since all it
// stores is derived from them.
void PreparePipeline(PixelPipeline& pipeline) {
    const W3D_Texture* const* units = pipeline.stageTexture;
    pipeline.readsSpecular = false;
    for (int n = 0; n < kCombinerStages; ++n) {
        const CombinerStage& stage = pipeline.combiner.stages[n];
        bool active = n < pipeline.combiner.activeStages;
        pipeline.readsTexture[n] = active && StageReads(stage, W3D_ARG_TEXTURE);
        pipeline.readsSpecular |= active && pipeline.specular && StageReads(stage, W3D_ARG_SPECULAR);
    }
    for (int unit = 0; unit < 2; ++unit)
        pipeline.log2Size[unit] = units[unit] ? std::log2(float(units[unit]->width)) : 0.0f;
    pipeline.program = ChooseProgram(pipeline);
    // Needs the program first: NormalMapped guarantees that both units are present, and the short
    // circuit keeps null ones from being dereferenced.
    pipeline.alikeUnits = pipeline.program == Program::NormalMapped && Alike(*units[0], *units[1]);
    // One texture with too many levels for a view clears this, and BoxShader then shades the whole
    // pipeline without lanes.
    pipeline.lanes = true;
    for (int n = 0; n < kCombinerStages; ++n)
        if (units[n] != nullptr && (pipeline.readsTexture[n] || pipeline.program != Program::Generic))
            pipeline.lanes &= MakeView(*units[n], pipeline.views[n]);
}

BoxShader::BoxShader(const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0, int32_t x1,
                     int32_t y1)
    : BoxShader(ShadingSimdTier(), pipeline, target, x0, y0, x1, y1) {}

BoxShader::BoxShader(SimdTier tier, const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0,
                     int32_t x1, int32_t y1)
    : lanes_(pipeline.lanes ? TierTableFor(tier) : nullptr),
      pipeline_(pipeline),
      target_(target),
      x0_(x0),
      y0_(y0),
      x1_(x1),
      y1_(y1) {
    // The box's rows of pixels and depths are wanted soon; rows apart are not foreseen.
    const int32_t xs = std::max(x0, target.clip.x0), xe = std::min(x1, target.clip.x1);
    const int32_t ys = std::max(y0, target.clip.y0), ye = std::min(y1, target.clip.y1);
    // One touch per 64 bytes, plus the last byte: a 64-byte row starting 32 bytes into a cache
    // line spans two lines, and the loop alone would reach just the first.
    auto prefetchRow = [&](const void* row, size_t size) {
        const char* bytes = static_cast<const char*>(row);
        for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset, 1);
        __builtin_prefetch(bytes + size - 1, 1);
    };
    // An empty row would make size - 1 wrap round in prefetchRow.
    if (xs >= xe) return;
    for (int32_t y = ys; y < ye; ++y) {
        prefetchRow(target.pixels + size_t(y + target.yOffset) * target.pixelStride + xs, size_t(xe - xs) * 4);
        if (target.depth != nullptr)
            prefetchRow(target.depth + size_t(y) * target.depthStride + xs, size_t(xe - xs) * 4);
    }
}

void BoxShader::Shade(const SetupTriangle& t) {
    const uint32_t first = 0;
    Shade(&t, &first, 1);
}

// Entries are indices into triangles, taken in the order given. On the lane path the pixels may
// still be queued in batch_ on return.
void BoxShader::Shade(const SetupTriangle* triangles, const uint32_t* entries, uint32_t count) {
    // The kernels keep a pixel's position in 16 bits a coordinate.
    if (lanes_ != nullptr && x1_ <= 65536 && y1_ <= 65536)
        return lanes_->triangles[size_t(pipeline_.program)](triangles, entries, count, pipeline_, target_, x0_, y0_,
                                                            x1_, y1_, batch_);
    for (uint32_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count) PrefetchTriangle(triangles[entries[k + kPrefetchAhead]]);
        const SetupTriangle& t = triangles[entries[k]];
        // The box end is exclusive but the triangle's maximum is inclusive: with x1_ = 64 and maxX
        // = 70 the last column is 63.
        const int32_t xs = std::max(x0_, t.minX), xe = std::min(x1_ - 1, t.maxX);
        const int32_t ys = std::max(y0_, t.minY), ye = std::min(y1_ - 1, t.maxY);
        if (xs <= xe && ys <= ye) ShadeScalar(t, t.constants, xs, xe, ys, ye);
    }
}

void BoxShader::ShadeScalar(const SetupTriangle& t, const TriangleConstants& constants, int32_t xs, int32_t xe,
                            int32_t ys, int32_t ye) {
    Finish();  // what is queued is written first
    switch (pipeline_.program) {
        case Program::NormalMapped:
            return ShadeRows<Program::NormalMapped>(t, constants, pipeline_, target_, xs, xe, ys, ye);
        case Program::Plain: return ShadeRows<Program::Plain>(t, constants, pipeline_, target_, xs, xe, ys, ye);
        default: return ShadeRows<Program::Generic>(t, constants, pipeline_, target_, xs, xe, ys, ye);
    }
}

// Does nothing on an empty batch, which also covers a shader without lanes, where lanes_ is null
// and nothing has been queued.
void BoxShader::Finish() {
    if (batch_.count > 0) lanes_->flush(pipeline_, target_, batch_);
}

}  // namespace host::raster
