#include "host/raster/pixel_pipeline.h"

#include <algorithm>

#include "host/raster/sampler.h"

namespace host::raster {

namespace {

struct Color {
    float r, g, b, a;
};

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// NaN clamps to 0 too, so no later conversion sees it.
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

inline Color Unpack(uint32_t p) {
    constexpr float k = 1.0f / 255.0f;
    return {float(p >> 16 & 255) * k, float(p >> 8 & 255) * k, float(p & 255) * k, float(p >> 24) * k};
}

inline uint32_t ToByte(float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); }

inline uint32_t Pack(const Color& c) { return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b); }

// Ordered dither down to the 5-6-5 levels a bitmap under 24 bits keeps, widened back to 8 bits.
inline uint32_t PackDithered(const Color& c, int32_t x, int32_t y) {
    static constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    float threshold = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
    auto level = [&](float v, uint32_t bits) {
        uint32_t top = (1u << bits) - 1;
        uint32_t q = std::min(top, static_cast<uint32_t>(Clamp01(v) * float(top) + threshold));
        return (q << (8 - bits)) | (q >> (2 * bits - 8));
    };
    return ToByte(c.a) << 24 | level(c.r, 5) << 16 | level(c.g, 6) << 8 | level(c.b, 5);
}

inline bool DepthPasses(uint32_t compare, float z, float stored) {
    if (compare == W3D_Z_GEQUAL) return z >= stored;
    if (compare == W3D_Z_GREATER) return z > stored;
    return z <= stored;
}

inline float BlendFactor(uint32_t factor, float sourceAlpha) {
    if (factor == W3D_SRC_ALPHA) return sourceAlpha;
    if (factor == W3D_ONE_MINUS_SRC_ALPHA) return 1.0f - sourceAlpha;
    return 1.0f;
}

inline Color Operate(uint32_t op, const Color& a, const Color& b, const Color& previous) {
    switch (op) {
        case W3D_COMBINE_DOT3: {
            float d = 4.0f * ((a.r - 0.5f) * (b.r - 0.5f) + (a.g - 0.5f) * (b.g - 0.5f) + (a.b - 0.5f) * (b.b - 0.5f));
            d = Clamp01(d);
            return {d, d, d, 1.0f};
        }
        case W3D_COMBINE_MODULATE: return {a.r * b.r, a.g * b.g, a.b * b.b, 1.0f};
        case W3D_COMBINE_ADD: return {Clamp01(a.r + b.r), Clamp01(a.g + b.g), Clamp01(a.b + b.b), 1.0f};
        default: return previous;
    }
}

// Per-stage facts worked out once per triangle rather than per pixel.
struct StagePlan {
    bool readsTexture[kCombinerStages];
    bool needsSpecular;
};

StagePlan PlanStages(const PixelPipeline& pipeline) {
    StagePlan plan{};
    for (int n = 0; n < pipeline.combiner.activeStages; ++n) {
        const CombinerStage& stage = pipeline.combiner.stages[n];
        plan.readsTexture[n] = StageReads(stage, W3D_ARG_TEXTURE);
        plan.needsSpecular |= pipeline.specular && StageReads(stage, W3D_ARG_SPECULAR);
    }
    return plan;
}

// The attributes of one pixel, evaluated on demand from the row's start values.
struct PixelAttributes {
    const SetupTriangle& t;
    const float* rowValue;
    float dx;
    float invW;
    float operator[](int k) const { return rowValue[k] + t.ddx[k] * dx; }
};

// Sample of unit coordinates (u, v) at kAttrU0 + 2 * unit, with the mip level from the exact
// screen-space derivatives of u / w and v / w at this pixel.
inline uint32_t SampleUnit(const W3D_Texture& texture, const PixelAttributes& at, int unit) {
    const SetupTriangle& t = at.t;
    int ku = kAttrU0 + 2 * unit, kv = ku + 1;
    float u = at[ku] * at.invW, v = at[kv] * at.invW;
    float width = float(texture.width), height = float(texture.height);
    float dudx = (t.ddx[ku] - u * t.ddx[kAttrW]) * at.invW * width;
    float dvdx = (t.ddx[kv] - v * t.ddx[kAttrW]) * at.invW * height;
    float dudy = (t.ddy[ku] - u * t.ddy[kAttrW]) * at.invW * width;
    float dvdy = (t.ddy[kv] - v * t.ddy[kAttrW]) * at.invW * height;
    float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return SampleTexture(texture, u, v, 0.5f * FastLog2(rho2));
}

inline Color Combine(const PixelPipeline& pipeline, const StagePlan& plan, const PixelAttributes& at) {
    float invW = at.invW;
    Color diffuse{Clamp01(at[kAttrDiffuse] * invW), Clamp01(at[kAttrDiffuse + 1] * invW),
                  Clamp01(at[kAttrDiffuse + 2] * invW), Clamp01(at[kAttrDiffuse + 3] * invW)};
    Color specular = kBlack;
    if (plan.needsSpecular)
        specular = {Clamp01(at[kAttrSpecular] * invW), Clamp01(at[kAttrSpecular + 1] * invW),
                    Clamp01(at[kAttrSpecular + 2] * invW), 1.0f};
    Color previous = diffuse;
    for (int n = 0; n < pipeline.combiner.activeStages; ++n) {
        const CombinerStage& stage = pipeline.combiner.stages[n];
        Color texel = kWhite;
        if (plan.readsTexture[n] && pipeline.stageTexture[n] != nullptr)
            texel = Unpack(SampleUnit(*pipeline.stageTexture[n], at, n));
        auto argument = [&](uint32_t arg) -> const Color& {
            if (arg == W3D_ARG_DIFFUSE) return diffuse;
            if (arg == W3D_ARG_TEXTURE) return texel;
            if (arg == W3D_ARG_SPECULAR) return specular;
            return previous;
        };
        Color result = Operate(stage.colorOp, argument(stage.arg1), argument(stage.arg2), previous);
        result.a = previous.a * (plan.readsTexture[n] ? texel.a : 1.0f);
        previous = result;
    }
    return previous;
}

}  // namespace

void ShadeTriangle(const SetupTriangle& t, const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0,
                   int32_t y0, int32_t x1, int32_t y1) {
    int32_t xs = std::max(x0, t.minX), xe = std::min(x1 - 1, t.maxX);
    int32_t ys = std::max(y0, t.minY), ye = std::min(y1 - 1, t.maxY);
    if (xs > xe || ys > ye) return;
    StagePlan plan = PlanStages(pipeline);
    bool useDepth = target.depth != nullptr && (pipeline.depthTest || pipeline.depthWrite);
    const Edge& e0 = t.edges[0];
    const Edge& e1 = t.edges[1];
    const Edge& e2 = t.edges[2];
    float rowValue[kAttributes];
    for (int32_t py = ys; py <= ye; ++py) {
        int64_t w0 = e0.stepX * xs + e0.stepY * py + e0.offset;
        int64_t w1 = e1.stepX * xs + e1.stepY * py + e1.offset;
        int64_t w2 = e2.stepX * xs + e2.stepY * py + e2.offset;
        float fx0 = float(xs - t.minX), fy = float(py - t.minY);
        for (int k = 0; k < kAttributes; ++k) rowValue[k] = t.value[k] + t.ddx[k] * fx0 + t.ddy[k] * fy;
        uint32_t* row = target.pixels + size_t(py + target.yOffset) * target.pixelStride;
        float* depthRow = useDepth ? target.depth + size_t(py) * target.depthStride : nullptr;
        for (int32_t px = xs; px <= xe; ++px, w0 += e0.stepX, w1 += e1.stepX, w2 += e2.stepX) {
            if ((w0 | w1 | w2) < 0) continue;
            PixelAttributes at{t, rowValue, float(px - xs), 1.0f};
            float z = at[kAttrZ];
            if (depthRow != nullptr && pipeline.depthTest && !DepthPasses(pipeline.depthCompare, z, depthRow[px]))
                continue;
            at.invW = 1.0f / at[kAttrW];
            Color color = Combine(pipeline, plan, at);
            if (pipeline.blend) {
                Color under = Unpack(row[px]);
                float s = BlendFactor(pipeline.sourceFactor, color.a);
                float d = BlendFactor(pipeline.destinationFactor, color.a);
                color = {color.r * s + under.r * d, color.g * s + under.g * d, color.b * s + under.b * d,
                         color.a * s + under.a * d};
            }
            row[px] = pipeline.dither ? PackDithered(color, px, py) : Pack(color);
            if (depthRow != nullptr && pipeline.depthWrite) depthRow[px] = z;
        }
    }
}

}  // namespace host::raster
