// The fragment kernel over QUORVEX_LANES pixels at a time, built once per instruction set by
// tier_build.h, which includes lanes.h at that width first. A tier may build a kernel half as
// wide before the full one (defining QUORVEX_LANE_HALF: the shading half alone) and name it in
// QUORVEX_HALF_NAMESPACE, so that the full one hands it the last few fragments. The kernel
// computes exactly what the scalar path of pixel_pipeline.cpp computes, in the same order of
// operations, so every tier draws the same pixels; the tests hold them to that.
//
// A triangle is covered and depth-tested over runs of pixels along each row (depth is tested
// and written there, since nothing later discards a fragment), which packs the surviving
// pixels into a list. With the engine's two set-ups, what the shading needs of the
// triangle's attributes is then worked out over lanes of that list and queued, and the queue,
// fragments of many small triangles in submission order, is shaded over full lanes; other
// combiners shade each triangle's list in lanes of its own.
//
// All but FlushLanes has internal linkage (the tier's table points at ShadeTrianglesLanes of each
// program, and no inline function shared with other files is used), so code built for a wider
// instruction set cannot stand in for the baseline's.
#include "host/raster/pixel_pipeline.h"

namespace host::raster::QUORVEX_LANE_NAMESPACE {

namespace {

using Program = PixelPipeline::Program;

// max and min as SSE orders them, so that NaN clamps to 0.
LANE_INLINE F Clamp01(F a) { return Min(Max(a, F{}), F{} + 1.0f); }

// std::clamp(x, 0, 1): x < 0 ? 0 : (1 < x ? 1 : x), which keeps NaN.
LANE_INLINE F ClampStd01(F x) { return Max(F{}, Min(F{} + 1.0f, x)); }

// The scalar TexelCoordinate: max and min send NaN to the lower end.
LANE_INLINE F TexelCoordinate(F x) { return Min(Max(x, F{} - 1073741824.0f), F{} + 1073741824.0f); }

// floor, which of a limited coordinate is TexelFloor's exactly
LANE_INLINE F Floor(F x) {
#if QUORVEX_LANES == 16
    return (F)_mm512_maskz_roundscale_ps(0xffff, (__m512)x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
#elif QUORVEX_LANES == 8
    return (F)_mm256_floor_ps((__m256)x);
#else
    return (F)_mm_floor_ps((__m128)x);
#endif
}

// The exponent's byte by two shifts and the bias taken off as a float (both exact), so that no
// integer constants need to be built in registers.
LANE_INLINE F FastLog2(F x) {
    U bits = (U)x;
    F exponent = ToFloat(I(bits << 1 >> 24)) - 128.0f;
    F m = (F)((bits & 0x007fffffu) | 0x3f800000u);
    return exponent + (-0.34484843f * m + 2.02466578f) * m - 0.67487759f;
}

LANE_INLINE U FractionWeight(F fraction) { return U((fraction < 1.0f) & Truncate(fraction * 256.0f)); }

// ---- texels

// (a * (256 - w) + b * w + 128) >> 8 on 16-bit halves, as a + ((b - a) * w + 128) >> 8: the
// rounding high multiply by w * 128 computes exactly that shifted product. w7 holds w * 128
// in both halves of a lane.
LANE_INLINE U LerpHalves(U a, U b, U w7) {
    H d = (H)b - (H)a;
    return (U)((H)a + MulHighRound(d, (H)w7));
}

LANE_INLINE Split Lerp(Split a, Split b, U w7) { return {LerpHalves(a.even, b.even, w7), LerpHalves(a.odd, b.odd, w7)}; }

LANE_INLINE U BothHalves(U w) { return w << 7 | w << 23; }

// TextureLevel's layout
// (x >> 2) * 20 + (x & 3), as x + (x >> 2) * 16
LANE_INLINE U ColumnPart(U x) { return x + (x >> 2 << 4); }
// (y >> 2) * tileRowSize + (y & 3) * 5, as (y >> 2) * (tileRowSize - 20) + y * 5
LANE_INLINE U RowPart(U y, U tileRowStep) { return (y >> 2) * tileRowStep + (y << 2) + y; }

template <int K>
using Views = const TextureView* const (&)[K];

template <int K>
LANE_INLINE void SampleNearest(Views<K> views, F u, F v, Split (&out)[K]) {
    const TextureView::Level& first = views[0]->levels[0];
    U x = U(Truncate(Floor(TexelCoordinate(u * first.scaleU)))) & first.maskX;
    U y = U(Truncate(Floor(TexelCoordinate(v * first.scaleV)))) & first.maskY;
    U index = ColumnPart(x) + RowPart(y, U{} + first.tileRowStep);
    for (int k = 0; k < K; ++k) out[k] = SplitTexels(Gather(views[k]->levels[0].texels, index));
}

// A level's size and layout in every lane.
struct LevelLanes {
    F width, height;
    U maskX, maskY, tileRowStep;
};

// Bilinear filtering at the level of each lane; pairs(k, index, left, right) gathers texture
// k's texel pairs.
template <int K, typename Pairs>
LANE_INLINE void Bilinear(const LevelLanes& level, Pairs pairs, F u, F v, Split (&out)[K]) {
    F x = TexelCoordinate(u * level.width - 0.5f), y = TexelCoordinate(v * level.height - 0.5f);
    const F floorX = Floor(x), floorY = Floor(y);
    I ix = Truncate(floorX), iy = Truncate(floorY);
    U wx = BothHalves(FractionWeight(x - floorX)), wy = BothHalves(FractionWeight(y - floorY));
    U c = ColumnPart(U(ix) & level.maskX);
    U r0 = RowPart(U(iy) & level.maskY, level.tileRowStep) + c,
      r1 = RowPart(U(iy + 1) & level.maskY, level.tileRowStep) + c;
    // Row by row, so that each row's addresses serve every texture while they are at hand.
    Split top[K], bottom[K];
    for (int k = 0; k < K; ++k) {
        Split left, right;
        pairs(k, r0, left, right);
        top[k] = Lerp(left, right, wx);
    }
    for (int k = 0; k < K; ++k) {
        Split left, right;
        pairs(k, r1, left, right);
        bottom[k] = Lerp(left, right, wx);
    }
    for (int k = 0; k < K; ++k) out[k] = Lerp(top[k], bottom[k], wy);
}

// Every lane at level n.
template <int K>
LANE_INLINE void SampleBilinear(Views<K> views, uint32_t n, F u, F v, Split (&out)[K]) {
    const TextureView::Level& first = views[0]->levels[n];
    const LevelLanes level{F{} + first.scaleU, F{} + first.scaleV, U{} + first.maskX, U{} + first.maskY,
                           U{} + first.tileRowStep};
    Bilinear(
        level,
        [&](int k, U index, Split& left, Split& right) { GatherPairs(views[k]->levels[n].texels, index, left, right); },
        u, v, out);
}

// Each lane at its own level.
template <int K>
LANE_INLINE void SampleBilinear(Views<K> views, I n, F u, F v, Split (&out)[K]) {
    U maskX = U{}, maskY = U{}, tileRowStep = U{};
    const uint32_t* texels[K][N];  // each lane's level of each texture, for both rows
    for (int i = 0; i < N; ++i) {
        const TextureView::Level& lane = views[0]->levels[n[i]];
        maskX[i] = lane.maskX;
        maskY[i] = lane.maskY;
        tileRowStep[i] = lane.tileRowStep;
        for (int k = 0; k < K; ++k) texels[k][i] = views[k]->levels[n[i]].texels;
    }
    const LevelLanes level{ToFloat(I(maskX + 1u)), ToFloat(I(maskY + 1u)), maskX, maskY, tileRowStep};
    Bilinear(
        level,
        [&](int k, U index, Split& left, Split& right) {
            SplitPairs([&](int i) { return LoadPair(texels[k][i] + index[i]); }, left, right);
        },
        u, v, out);
}

// The scalar SampleTexels for every lane. Lanes may want different levels: each lane then
// filters at its own two. A lane of one level filters it twice at weight 0, which gives it.
template <int K>
LANE_INLINE void SampleTexels(Views<K> views, F u, F v, F lod, Split (&out)[K]) {
    const TextureView& first = *views[0];
    I nearest = I{};
    Bits nearestBits = 0;
    if (first.nearestFilter) {
        const I minified = lod > 0.0f;
        nearest = minified ? I{} - (first.minFilter == W3D_NEAREST) : I{} - (first.magFilter == W3D_NEAREST);
        nearestBits = MaskBits(nearest);
        if (nearestBits == (1u << N) - 1) return SampleNearest(views, u, v, out);
    }

    // Levels that exist for every lane: with the lod limited to [0, the last level] (NaN to 0),
    // magnified lanes and nearest ones (replaced below) filter level 0 and those past the last
    // level that one; a lane of weight 0 filters one level.
    I upper = I{}, lower = I{};
    U weight = U{};
    if (first.minFilter == W3D_LINEAR_MIP_LINEAR) {
        const F limited = Min(Max(lod, F{}), F{} + float(int32_t(first.usableLevels) - 1));
        upper = Truncate(limited);
        const U w = U(Truncate((limited - ToFloat(upper)) * 256.0f));
        lower = upper - (I)(w != 0u);
        weight = BothHalves(w);
    }
    const int32_t from = upper[0], to = lower[0];
    const bool oneLevel = MaskBits(lower == upper) == (1u << N) - 1;  // the weight is 0 throughout
    Split high[K], low[K];
    if (MaskBits((upper == from) & (lower == to)) == (1u << N) - 1) {
        // The common case: every lane filters the same one or two levels.
        SampleBilinear(views, uint32_t(from), u, v, high);
        if (!oneLevel) SampleBilinear(views, uint32_t(to), u, v, low);
    } else {
        SampleBilinear(views, upper, u, v, high);
        if (!oneLevel) SampleBilinear(views, lower, u, v, low);
    }
    for (int k = 0; k < K; ++k) out[k] = oneLevel ? high[k] : Lerp(high[k], low[k], weight);
    if (nearestBits == 0) return;
    Split near[K];
    SampleNearest(views, u, v, near);
    for (int k = 0; k < K; ++k) {
        out[k].even = nearest ? near[k].even : out[k].even;
        out[k].odd = nearest ? near[k].odd : out[k].odd;
    }
}

// ---- colours

struct Colour {
    F b, g, r, a;  // the texels' memory order
};

LANE_INLINE F Level255(U channel) { return ToFloat(I(channel)) * (1.0f / 255.0f); }

LANE_INLINE Colour ToColour(Split s) {
    return {Level255(s.even & 0xffff), Level255(s.odd & 0xffff), Level255(s.even >> 16), Level255(s.odd >> 16)};
}

LANE_INLINE Colour Unpack(U pixel) { return ToColour(SplitTexels(pixel)); }

// A channel already in [0, 1] (and not NaN), rounded to a byte.
LANE_INLINE U Byte(F channel) { return U(Truncate(channel * 255.0f + 0.5f)); }

LANE_INLINE U PackBytes(const Colour& c) { return Byte(c.b) | Byte(c.g) << 8 | Byte(c.r) << 16 | Byte(c.a) << 24; }

LANE_INLINE U ToPixel(const Colour& c) { return PackBytes({Clamp01(c.b), Clamp01(c.g), Clamp01(c.r), Clamp01(c.a)}); }

// Ordered dither down to 5-6-5 levels, widened back to 8 bits.
LANE_INLINE U PackDithered(const Colour& c, U x, U y) {
    static constexpr uint8_t kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    U cell = (y & 3) << 2 | (x & 3);
    F threshold;
    for (int i = 0; i < N; ++i) threshold[i] = (float(kBayer[cell[i]]) + 0.5f) / 16.0f;
    auto level = [&](F channel, uint32_t bits) {
        uint32_t top = (1u << bits) - 1;
        U q = U(Truncate(Clamp01(channel) * float(top) + threshold));
        q = q < top ? q : U{} + top;
        return (q << (8 - bits)) | (q >> (2 * bits - 8));
    };
    return (Byte(Clamp01(c.a)) << 24) | level(c.r, 5) << 16 | level(c.g, 6) << 8 | level(c.b, 5);
}

LANE_INLINE F BlendFactor(uint32_t factor, F sourceAlpha) {
    if (factor == W3D_SRC_ALPHA) return sourceAlpha;
    if (factor == W3D_ONE_MINUS_SRC_ALPHA) return 1.0f - sourceAlpha;
    return F{} + 1.0f;
}

// ---- one lane of fragments

// x in every lane: x - 0 is x, which the compiler knows, where 0 + x is not for x = -0.
LANE_INLINE F Lanes(float x) { return x - F{}; }

// One triangle's planes in every lane.
struct OnePlanes {
    const SetupTriangle& t;
    const TriangleConstants& constants;

    LANE_INLINE F Value(int k) const { return Lanes(t.value[k]); }
    LANE_INLINE F Ddx(int k) const { return Lanes(t.ddx[k]); }
    LANE_INLINE F Ddy(int k) const { return Lanes(t.ddy[k]); }
    LANE_INLINE I MinX() const { return I{} + t.minX; }
    LANE_INLINE I MinY() const { return I{} + t.minY; }
    LANE_INLINE bool SharedCoords() const { return constants.sharedCoords; }
    template <typename Alpha>
    LANE_INLINE F DiffuseAlpha(Alpha alpha) const {
        return constants.unitAlpha ? F{} + 1.0f : alpha();
    }
};

// The first lanes of one triangle, the others of the next: each lane reads its own
// triangle's planes, so that it computes what it would in a lane of that triangle alone.
struct TwoPlanes {
    const SetupTriangle &a, &b;
    const TriangleConstants &aConstants, &bConstants;
    I first;  // the lanes of a

    LANE_INLINE F Pick(float x, float y) const { return first ? Lanes(x) : Lanes(y); }
    LANE_INLINE F Value(int k) const { return Pick(a.value[k], b.value[k]); }
    LANE_INLINE F Ddx(int k) const { return Pick(a.ddx[k], b.ddx[k]); }
    LANE_INLINE F Ddy(int k) const { return Pick(a.ddy[k], b.ddy[k]); }
    LANE_INLINE I MinX() const { return first ? I{} + a.minX : I{} + b.minX; }
    LANE_INLINE I MinY() const { return first ? I{} + a.minY : I{} + b.minY; }
    // A lane of shared coordinates computes the second unit's as the same bits as the first's.
    LANE_INLINE bool SharedCoords() const { return aConstants.sharedCoords && bConstants.sharedCoords; }
    template <typename Alpha>
    LANE_INLINE F DiffuseAlpha(Alpha alpha) const {
        if (aConstants.unitAlpha && bConstants.unitAlpha) return F{} + 1.0f;
        const I unit = first ? I{} - aConstants.unitAlpha : I{} - bConstants.unitAlpha;
        return unit ? F{} + 1.0f : alpha();
    }
};

template <typename Planes>
struct Fragments {
    Planes planes;
    F fx, fy;  // from the triangle's box corner
    F invW;

    // value + ddy * fy + ddx * fx, in the scalar path's order
    LANE_INLINE F operator[](int k) const { return (planes.Value(k) + planes.Ddy(k) * fy) + planes.Ddx(k) * fx; }
};

template <typename Planes>
LANE_INLINE Fragments<Planes> FragmentsAt(const Planes& planes, U key) {
    U x = key & 0xffff, y = key >> 16;
    Fragments<Planes> at{planes, ToFloat(I(x) - planes.MinX()), ToFloat(I(y) - planes.MinY()), F{}};
    at.invW = 1.0f / at[kAttrW];
    return at;
}

LANE_INLINE Fragments<OnePlanes> FragmentsAt(const SetupTriangle& t, const TriangleConstants& constants, U key) {
    return FragmentsAt(OnePlanes{t, constants}, key);
}

struct UnitCoords {
    F u, v, lod;
};

// The mip level from the derivatives with u scaled by width and v by height; the engine's
// set-ups keep 1 and add the texture's log2 size instead.
template <typename Planes>
LANE_INLINE UnitCoords Coords(const Fragments<Planes>& at, int unit, float width = 1.0f, float height = 1.0f) {
    const Planes& t = at.planes;
    int ku = kAttrU0 + 2 * unit, kv = ku + 1;
    F u = at[ku] * at.invW, v = at[kv] * at.invW;
    F dudx = (t.Ddx(ku) - u * t.Ddx(kAttrW)) * at.invW * width;
    F dvdx = (t.Ddx(kv) - v * t.Ddx(kAttrW)) * at.invW * height;
    F dudy = (t.Ddy(ku) - u * t.Ddy(kAttrW)) * at.invW * width;
    F dvdy = (t.Ddy(kv) - v * t.Ddy(kAttrW)) * at.invW * height;
    F a = dudx * dudx + dvdx * dvdx, b = dudy * dudy + dvdy * dvdy;
    F rho2 = a < b ? b : a;
    return {u, v, 0.5f * FastLog2(rho2)};
}

template <typename Planes>
LANE_INLINE Colour Diffuse(const Fragments<Planes>& at) {
    return {Clamp01(at[kAttrDiffuse + 2] * at.invW), Clamp01(at[kAttrDiffuse + 1] * at.invW),
            Clamp01(at[kAttrDiffuse] * at.invW),
            at.planes.DiffuseAlpha([&] { return Clamp01(at[kAttrDiffuse + 3] * at.invW); })};
}

template <typename Planes>
LANE_INLINE Colour Specular(const Fragments<Planes>& at) {
    return {Clamp01(at[kAttrSpecular + 2] * at.invW), Clamp01(at[kAttrSpecular + 1] * at.invW),
            Clamp01(at[kAttrSpecular] * at.invW), F{} + 1.0f};
}

// dot3 as the scalar path sums it: blue, green, then red
LANE_INLINE F Dot3(const Colour& a, const Colour& b) {
    return ClampStd01(4.0f * (((a.b - 0.5f) * (b.b - 0.5f) + (a.g - 0.5f) * (b.g - 0.5f)) + (a.r - 0.5f) * (b.r - 0.5f)));
}

LANE_INLINE Colour Operate(uint32_t op, const Colour& a, const Colour& b, const Colour& previous) {
    switch (op) {
        case W3D_COMBINE_DOT3: {
            F d = Dot3(a, b);
            return {d, d, d, d};
        }
        case W3D_COMBINE_MODULATE: return {a.b * b.b, a.g * b.g, a.r * b.r, a.a * b.a};
        case W3D_COMBINE_ADD: return {Clamp01(a.b + b.b), Clamp01(a.g + b.g), Clamp01(a.r + b.r), Clamp01(a.a + b.a)};
        default: return previous;
    }
}

// Any combiner, stage by stage.
LANE_INLINE Colour Combine(const PixelPipeline& pipeline, const Fragments<OnePlanes>& at) {
    const F one = F{} + 1.0f;
    const Colour diffuse = Diffuse(at);
    const Colour specular = pipeline.readsSpecular ? Specular(at) : Colour{F{}, F{}, F{}, one};
    Colour previous = diffuse;
    for (int n = 0; n < pipeline.combiner.activeStages; ++n) {
        const CombinerStage& stage = pipeline.combiner.stages[n];
        Colour texel{one, one, one, one};
        if (pipeline.readsTexture[n] && pipeline.stageTexture[n] != nullptr) {
            const TextureView* const unit[1] = {&pipeline.views[n]};
            UnitCoords c = Coords(at, n, unit[0]->levels[0].scaleU, unit[0]->levels[0].scaleV);
            Split sampled[1];
            SampleTexels(unit, c.u, c.v, c.lod, sampled);
            texel = ToColour(sampled[0]);
        }
        auto argument = [&](uint32_t arg) -> const Colour& {
            if (arg == W3D_ARG_DIFFUSE) return diffuse;
            if (arg == W3D_ARG_TEXTURE) return texel;
            if (arg == W3D_ARG_SPECULAR) return specular;
            return previous;
        };
        Colour result = Operate(stage.colorOp, argument(stage.arg1), argument(stage.arg2), previous);
        result.a = previous.a * (pipeline.readsTexture[n] ? texel.a : one);
        previous = result;
    }
    return previous;
}

// ---- the engine's two set-ups, over queued fragments

using Value = FragmentBatch::Value;

LANE_INLINE F Load(const FragmentBatch& b, Value k, int start) {
    F v;
    __builtin_memcpy(&v, b.value[k] + start, sizeof v);
    return v;
}

// The values of one queue position are one stride apart: all stores of a lane address them
// from one register (else the compiler keeps an address for each value and spills them).
LANE_INLINE float* Slot(FragmentBatch& b, int start) {
    float* slot = b.value[0] + start;
    __asm__("" : "+r"(slot));
    return slot;
}

LANE_INLINE void Store(float* slot, Value k, F v) {
    __builtin_memcpy(slot + k * (FragmentBatch::kCapacity + FragmentBatch::kSpare), &v, sizeof v);
}

LANE_INLINE bool SameLanes(F a, F b) { return MaskBits((I)a == (I)b) == (1u << N) - 1; }

// What the shading reads of a triangle's attributes at a lane of its fragments, computed as
// the scalar path computes it.
template <Program P, typename Planes>
LANE_INLINE void QueueLane(const PixelPipeline& pipeline, const Fragments<Planes>& at, FragmentBatch& b, int start) {
    float* const slot = Slot(b, start);
    UnitCoords c0 = Coords(at, 0);
    Store(slot, FragmentBatch::kU0, c0.u);
    Store(slot, FragmentBatch::kV0, c0.v);
    Store(slot, FragmentBatch::kLod0, c0.lod + pipeline.log2Size[0]);
    if constexpr (P == Program::NormalMapped) {
        UnitCoords c1 = at.planes.SharedCoords() ? c0 : Coords(at, 1);
        if (b.ownCoords) {
            Store(slot, FragmentBatch::kU1, c1.u);
            Store(slot, FragmentBatch::kV1, c1.v);
        }
        if (b.ownCoords || !pipeline.alikeUnits) Store(slot, FragmentBatch::kLod1, c1.lod + pipeline.log2Size[1]);
    }
    Colour d = Diffuse(at), s = Specular(at);
    const F channels[7] = {d.b, d.g, d.r, d.a, s.b, s.g, s.r};
    for (int c = 0; c < 7; ++c) Store(slot, Value(FragmentBatch::kDiffuse + c), channels[c]);
}

template <Program P>
LANE_INLINE Colour ShadeQueued(const PixelPipeline& pipeline, const FragmentBatch& b, int start) {
    const TextureView* const unit0[1] = {&pipeline.views[0]};
    F u0 = Load(b, FragmentBatch::kU0, start), v0 = Load(b, FragmentBatch::kV0, start);
    F lod0 = Load(b, FragmentBatch::kLod0, start);
    // The colours once the texels are in: read from the batch again rather than kept meanwhile.
    auto colours = [&](Colour& d, Colour& s) {
        d = {Load(b, FragmentBatch::kDiffuse, start), Load(b, Value(FragmentBatch::kDiffuse + 1), start),
             Load(b, Value(FragmentBatch::kDiffuse + 2), start), Load(b, Value(FragmentBatch::kDiffuse + 3), start)};
        s = {Load(b, FragmentBatch::kSpecular, start), Load(b, Value(FragmentBatch::kSpecular + 1), start),
             Load(b, Value(FragmentBatch::kSpecular + 2), start), F{} + 1.0f};
    };
    Colour d, s;
    if constexpr (P == Program::NormalMapped) {
        Split normal[1], colour[1];
        const bool shared = !b.ownCoords && pipeline.alikeUnits;
        F u1 = u0, v1 = v0, lod1 = lod0;
        if (b.ownCoords) u1 = Load(b, FragmentBatch::kU1, start), v1 = Load(b, FragmentBatch::kV1, start);
        if (!shared) lod1 = Load(b, FragmentBatch::kLod1, start);
        // Units alike at the same coordinates share their addressing.
        if (shared || (pipeline.alikeUnits && SameLanes(u0, u1) && SameLanes(v0, v1) && SameLanes(lod0, lod1))) {
            const TextureView* const units[2] = {&pipeline.views[0], &pipeline.views[1]};
            Split both[2];
            SampleTexels(units, u0, v0, lod0, both);
            normal[0] = both[0];
            colour[0] = both[1];
        } else {
            const TextureView* const unit1[1] = {&pipeline.views[1]};
            SampleTexels(unit0, u0, v0, lod0, normal);
            SampleTexels(unit1, u1, v1, lod1, colour);
        }
        Colour n = ToColour(normal[0]), c = ToColour(colour[0]);
        colours(d, s);
        F dot = Dot3(n, d);
        return {Clamp01(c.b * dot + s.b), Clamp01(c.g * dot + s.g), Clamp01(c.r * dot + s.r), d.a * n.a * c.a};
    } else {
        Split texel[1];
        SampleTexels(unit0, u0, v0, lod0, texel);
        Colour t = ToColour(texel[0]);
        colours(d, s);
        return {Clamp01(t.b * d.b + s.b), Clamp01(t.g * d.g + s.g), Clamp01(t.r * d.r + s.r), d.a * t.a};
    }
}

// ---- landing

constexpr int kListSize = 1024;

// Where the pixels of a list go: 32-bit offsets from the first pixel when the bitmap is small
// enough for them, else addresses lane by lane.
struct PixelLanes {
    const RenderTarget& target;
    bool narrow;

    explicit PixelLanes(const RenderTarget& t)
        : target(t), narrow((int64_t(t.clip.y1) + t.yOffset) * int64_t(t.pixelStride) <= INT32_MAX) {}

    U Offsets(U x, U y) const { return (y + uint32_t(target.yOffset)) * uint32_t(target.pixelStride) + x; }
    uint32_t* Address(U x, U y, int i) const {
        return target.pixels + size_t(y[i] + target.yOffset) * target.pixelStride + x[i];
    }
    U Read(U x, U y, int lanes) const {
        if (narrow) return Gather(target.pixels, Offsets(x, y));  // spare lanes repeat a fragment
        U old = U{};
        for (int i = 0; i < lanes; ++i) old[i] = *Address(x, y, i);
        return old;
    }
    void Write(U x, U y, int lanes, U pixels) const {
        if (!narrow) {
            for (int i = 0; i < lanes; ++i) *Address(x, y, i) = pixels[i];
            return;
        }
        // A spare lane repeats one of the lane's fragments and computed its pixel from the
        // same values (and the same pixel under it), so writing it once more changes nothing.
        ScatterFirst(target.pixels, Offsets(x, y), lanes, pixels);
    }
};

// Whether two of the first `lanes` keys are the same.
LANE_INLINE bool Repeats(U key, int lanes) {
    const I valid = Iota() < lanes;
    I same = I{};
    for (int r = 1; r < N; ++r) {
        // Rotated by r lanes, element by element: a variable shuffle builtin is GCC's alone.
        U other{};
        I otherValid{};
        for (int i = 0; i < N; ++i) {
            other[i] = key[(i + r) % N];
            otherValid[i] = valid[(i + r) % N];
        }
        same |= (key == other) & otherValid;
    }
    return MaskBits(same & valid) != 0;
}

// Blends (where the pipeline does) and writes a lane of fragments at key; spare lanes repeat a
// fragment. Queued fragments of several triangles may hit one pixel twice in a lane: then
// each lane blends over what the lanes before it wrote. Every program's colour lies in [0, 1]
// (its inputs are clamped, and its operations keep them so): only a blend needs clamping.
LANE_INLINE void Land(const PixelPipeline& pipeline, const PixelLanes& out, U key, int lanes, Colour colour,
                      bool mayRepeat) {
    const U x = key & 0xffff, y = key >> 16;
    if (pipeline.blend) {
        const bool standardBlend =
            pipeline.sourceFactor == W3D_SRC_ALPHA && pipeline.destinationFactor == W3D_ONE_MINUS_SRC_ALPHA;
        // Alpha blending of an opaque fragment is a plain write.
        I opaque = (colour.a >= 1.0f) & (I{} - standardBlend);
        if (MaskBits(opaque) != (1u << N) - 1) {
            const F sf = BlendFactor(pipeline.sourceFactor, colour.a),
                    df = BlendFactor(pipeline.destinationFactor, colour.a);
            auto blend = [&]() {
                Colour under = Unpack(out.Read(x, y, lanes));
                return Colour{
                    opaque ? colour.b : colour.b * sf + under.b * df, opaque ? colour.g : colour.g * sf + under.g * df,
                    opaque ? colour.r : colour.r * sf + under.r * df, opaque ? colour.a : colour.a * sf + under.a * df};
            };
            if (mayRepeat && Repeats(key, lanes)) {
                for (int i = 0; i < lanes; ++i) {
                    Colour c = blend();
                    *out.Address(x, y, i) = (pipeline.dither ? PackDithered(c, x, y) : ToPixel(c))[i];
                }
                return;
            }
            colour = blend();
            out.Write(x, y, lanes, pipeline.dither ? PackDithered(colour, x, y) : ToPixel(colour));
            return;
        }
    }
    out.Write(x, y, lanes, pipeline.dither ? PackDithered(colour, x, y) : PackBytes(colour));
}

LANE_INLINE U LoadKey(const uint32_t* list) {
    U key;
    __builtin_memcpy(&key, list, sizeof key);
    return key;
}

// How many lanes of fragments ahead of their shading the texels of a lane are asked for: the
// shading waits on the texel loads more than on anything else (some 5 % of the sphere frame).
constexpr int kPrefetchAhead = 4;

// Asks for the lines of the texels that every fourth fragment of a lane falls in (the others
// mostly share them) at the upper level of the first one: any address will do for a prefetch.
LANE_INLINE void PrefetchTexels(const PixelPipeline& pipeline, const FragmentBatch& b, int start) {
    const TextureView& view = pipeline.views[0];
    const float lod = b.value[FragmentBatch::kLod0][start];
    const int32_t last = int32_t(view.usableLevels) - 1;
    const int32_t n = lod > 0.0f ? (lod < float(last) ? int32_t(lod) : last) : 0;
    const TextureView::Level& level = view.levels[n];
    const U x = U(Truncate(Load(b, FragmentBatch::kU0, start) * level.scaleU)) & level.maskX;
    const U y = U(Truncate(Load(b, FragmentBatch::kV0, start) * level.scaleV)) & level.maskY;
    const U index = ColumnPart(x) + RowPart(y, U{} + level.tileRowStep);
    // The second unit's texels lie alike where the units are alike at the same coordinates.
    const bool second = pipeline.program == Program::NormalMapped && pipeline.alikeUnits && !b.ownCoords;
    for (int k = 0; k < N; k += 4) {
        __builtin_prefetch(level.texels + index[k]);
        if (second) __builtin_prefetch(pipeline.views[1].levels[n].texels + index[k]);
    }
}

// Shades queued fragments start.. start + count - 1 in lanes (spare ones repeat a fragment).
template <Program P>
void ShadeQueue(const PixelPipeline& pipeline, const PixelLanes& out, const FragmentBatch& b, int start, int count) {
    // A last lane of fragments that fills half of one or less goes to the half-wide kernel,
    // last, as its fragments may cover pixels of those before.
#if defined(QUORVEX_HALF_NAMESPACE)
    const int tail = count % N <= N / 2 ? count % N : 0;
#else
    const int tail = 0;
#endif
    const int end = start + count - tail;
    for (int i = start; i < end; i += N) {
        if (i + kPrefetchAhead * N < end) PrefetchTexels(pipeline, b, i + kPrefetchAhead * N);
        Land(pipeline, out, LoadKey(b.key + i), end - i < N ? end - i : N, ShadeQueued<P>(pipeline, b, i), true);
    }
#if defined(QUORVEX_HALF_NAMESPACE)
    if (tail != 0) QUORVEX_HALF_NAMESPACE::ShadeFewQueued(pipeline, out.target, b, end, tail);
#endif
}

// Any combiner, fragments of one triangle in lanes of its own.
void ShadeList(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
               const PixelLanes& out, uint32_t* list, int count) {
    // Spare lanes repeat the last fragment, which lies in their own lane: they blend over the
    // same pixel as it does, and write the same value after it.
    for (int i = count; i < count + N; ++i) list[i] = list[count - 1];
#if defined(QUORVEX_HALF_NAMESPACE)
    int tail = count % N;
    if (tail != 0 && tail <= N / 2) {
        count -= tail;
        QUORVEX_HALF_NAMESPACE::ShadeFew(t, constants, pipeline, out.target, list + count, tail);
        if (count == 0) return;
    }
#endif
    for (int start = 0; start < count; start += N) {
        U key = LoadKey(list + start);
        int lanes = count - start < N ? count - start : N;
        Land(pipeline, out, key, lanes, Combine(pipeline, FragmentsAt(t, constants, key)), false);
    }
}

#if defined(QUORVEX_LANE_HALF)
// Where the kernel twice as wide hands over its last few fragments.
void ShadeFew(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
              const RenderTarget& target, uint32_t* list, int count) {
    ShadeList(t, constants, pipeline, PixelLanes(target), list, count);
}

void ShadeFewQueued(const PixelPipeline& pipeline, const RenderTarget& target, const FragmentBatch& b, int start,
                    int count) {
    const PixelLanes out(target);
    if (pipeline.program == Program::NormalMapped)
        ShadeQueue<Program::NormalMapped>(pipeline, out, b, start, count);
    else
        ShadeQueue<Program::Plain>(pipeline, out, b, start, count);
}
#else

// From now on the second unit's coordinates are queued apart: those queued so far are the first's.
LANE_INLINE void QueueOwnCoords(const PixelPipeline& pipeline, FragmentBatch& b, int queued) {
    const size_t bytes = sizeof(float) * size_t(queued);
    __builtin_memcpy(b.value[FragmentBatch::kU1], b.value[FragmentBatch::kU0], bytes);
    __builtin_memcpy(b.value[FragmentBatch::kV1], b.value[FragmentBatch::kV0], bytes);
    if (pipeline.alikeUnits) __builtin_memcpy(b.value[FragmentBatch::kLod1], b.value[FragmentBatch::kLod0], bytes);
    b.ownCoords = true;
}

// Queues the values of a lane of fragments at queue position `at`, keys and all.
template <Program P, typename Planes>
LANE_INLINE void QueueValues(const PixelPipeline& pipeline, const Planes& planes, U key, FragmentBatch& b, int at) {
    if (P == Program::NormalMapped && !planes.SharedCoords() && !b.ownCoords) QueueOwnCoords(pipeline, b, at);
    QueueLane<P>(pipeline, FragmentsAt(planes, key), b, at);
    __builtin_memcpy(b.key + at, &key, sizeof key);
}

// The keys of `lanes` fragments at list; spare lanes repeat the first, chosen in registers:
// stored into the list, they would make this load wait for the stores it straddles to retire.
LANE_INLINE U KeysOf(const uint32_t* list, int lanes) {
    const U key = LoadKey(list);
    return Iota() < lanes ? key : U{} + key[0];
}

// Shades the batch and empties it; spare lanes past its end repeat its last fragment.
template <Program P>
void Flush(const PixelPipeline& pipeline, const PixelLanes& out, FragmentBatch& b) {
    if (b.pending != 0) {  // nothing came to fill their lane
        const int at = b.count - b.pending;
        QueueValues<P>(pipeline, OnePlanes{*b.pendingTriangle, b.pendingTriangle->constants},
                       KeysOf(b.key + at, b.pending), b, at);
        b.pending = 0;
    }
    const int last = b.count - 1;
    for (int i = b.count; i < b.count + N; ++i) {
        b.key[i] = b.key[last];
        for (float* values : b.value) values[i] = values[last];
    }
    ShadeQueue<P>(pipeline, out, b, 0, b.count);
    b.count = 0;
    b.ownCoords = false;
}

// Queues the fragments of list, one triangle's. Its last lane, if not full, waits for the next
// triangle's first fragments: the demo's triangles cover a few pixels each, which would else
// take a lane apiece.
template <Program P>
void Queue(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
           const PixelLanes& out, const uint32_t* list, int count, FragmentBatch& b) {
    // The count lives in a register meanwhile: the stores below may alias anything.
    int queued = b.count;
    int start = 0;
    if (b.pending != 0) {
        // The waiting lanes first, then as many of this triangle's fragments as fit.
        const int waiting = b.pending, at = queued - waiting;
        start = N - waiting < count ? N - waiting : count;
        const I first = Iota() < waiting;
        U key = first ? LoadKey(b.key + at) : RotateUp(LoadKey(list), waiting);
        key = Iota() < waiting + start ? key : U{} + key[0];
        QueueValues<P>(pipeline, TwoPlanes{*b.pendingTriangle, t, b.pendingTriangle->constants, constants, first}, key,
                       b, at);
        queued = at + waiting + start;
        b.pending = 0;
    }
    for (; start < count; start += N) {
        if (queued > FragmentBatch::kCapacity - N) {
            b.count = queued;
            Flush<P>(pipeline, out, b);
            queued = 0;
        }
        const int lanes = count - start < N ? count - start : N;
        const U key = KeysOf(list + start, lanes);
        if (lanes < N) {
            __builtin_memcpy(b.key + queued, &key, sizeof key);
            b.pending = lanes;
            b.pendingTriangle = &t;
            queued += lanes;
            break;
        }
        QueueValues<P>(pipeline, OnePlanes{t, constants}, key, b, queued);
        queued += lanes;
    }
    b.count = queued;
}

// Where a lane lies in a run of pixels: a run covers Rows rows of N / Rows pixels, so that
// boxes of a few pixels across take fewer steps.
template <int Rows>
struct RunShape {
    static constexpr int kWidth = N / Rows;
    static I Column() { return Iota() % kWidth; }
    static I Row() { return Iota() / kWidth; }
};

// The three edge functions over a run of pixels, stepped run by run and row by row; Inside()
// gives the lanes where all three are >= 0, then steps to the next run. 32-bit lanes where
// every value in the box fits in them (all but very large triangles)...
template <int Rows>
struct NarrowEdges {
    static constexpr bool kBits = false;  // Inside() gives a mask
    I run[3], row[3], stepY[3];  // row: the lanes of the first run of the next row
    int32_t stepRun[3];

    NarrowEdges(const SetupTriangle& t, int32_t xs, int32_t ys) {
        for (int e = 0; e < 3; ++e) {
            const Edge& edge = t.edges[e];
            const int32_t corner = int32_t(edge.stepX * xs + edge.stepY * ys + edge.offset);
            row[e] = corner + int32_t(edge.stepX) * RunShape<Rows>::Column() + int32_t(edge.stepY) * RunShape<Rows>::Row();
            stepY[e] = I{} + int32_t(edge.stepY * Rows);
            stepRun[e] = int32_t(edge.stepX * RunShape<Rows>::kWidth);
        }
    }
    // Also the values stepped past the last run and rows must fit.
    static bool Fit(const SetupTriangle& t, int32_t xs, int32_t xe, int32_t ys, int32_t ye) {
        if (Small(t)) return true;
        for (const Edge& e : t.edges) {
            int64_t corner = e.stepX * xs + e.stepY * ys + e.offset;
            int64_t reach = (corner < 0 ? -corner : corner) + (e.stepX < 0 ? -e.stepX : e.stepX) * (xe - xs + 2 * N) +
                            (e.stepY < 0 ? -e.stepY : e.stepY) * (ye - ys + 2 * Rows);
            if (reach > INT32_MAX) return false;
        }
        return true;
    }
    // Whether every edge step is below 2^22, that is the triangle spans less than 64 pixels
    // each way: then its edge values over its box, and up to 2 N columns and 2 Rows rows past
    // it, stay below 2^30 (a sub-pixel step of under 2^14 times a distance of under 2^15
    // sub-pixels, twice), whatever the box. The common case, tested without products.
    static bool Small(const SetupTriangle& t) {
        constexpr int64_t kLimit = int64_t(1) << 22;
        uint64_t out = 0;
        for (const Edge& e : t.edges) out |= uint64_t(e.stepX + kLimit) | uint64_t(e.stepY + kLimit);
        return out < uint64_t(2 * kLimit);
    }
    LANE_INLINE void BeginRow() {
        for (int e = 0; e < 3; ++e) {
            run[e] = row[e];
            row[e] += stepY[e];
        }
    }
    LANE_INLINE I Inside() {
        const I inside = (run[0] | run[1] | run[2]) >= 0;
        for (int e = 0; e < 3; ++e) run[e] += stepRun[e];
        return inside;
    }
};

// ... else 64-bit lanes, in two halves, a row at a time.
struct WideEdges {
    static constexpr bool kBits = false;
    Q low[3], high[3], laneLow[3], laneHigh[3];
    int64_t row[3], stepY[3], stepRun[3];

    WideEdges(const SetupTriangle& t, int32_t xs, int32_t ys) {
        for (int e = 0; e < 3; ++e) {
            const Edge& edge = t.edges[e];
            for (int i = 0; i < N / 2; ++i) {
                laneLow[e][i] = edge.stepX * i;
                laneHigh[e][i] = edge.stepX * (i + N / 2);
            }
            row[e] = edge.stepX * xs + edge.stepY * ys + edge.offset;
            stepY[e] = edge.stepY;
            stepRun[e] = edge.stepX * N;
        }
    }
    LANE_INLINE void BeginRow() {
        for (int e = 0; e < 3; ++e) {
            low[e] = row[e] + laneLow[e];
            high[e] = row[e] + laneHigh[e];
            row[e] += stepY[e];
        }
    }
    LANE_INLINE I Inside() {
        Bits outside = NegativeBits(low[0] | low[1] | low[2]) | NegativeBits(high[0] | high[1] | high[2]) << (N / 2);
        for (int e = 0; e < 3; ++e) {
            low[e] += stepRun[e];
            high[e] += stepRun[e];
        }
        return BitsMask(~outside);
    }
};

// ... or, for a triangle of a small box whose rows in the tile are one run, its coverage mask:
// nothing to step but the mask.
template <int Rows>
struct CoverageRows {
    static constexpr bool kBits = true;  // Inside() gives bits
    uint64_t rows;                       // bit 0: the run's first pixel in the next row
    Bits columns;                        // the bits of a row that lie in the box

    CoverageRows(const SetupTriangle& t, int32_t xs, int32_t xe, int32_t ys)
        : rows(t.coverage >> (kCoverageBox * (ys - t.minY) + (xs - t.minX))), columns((Bits(2) << (xe - xs)) - 1) {}
    LANE_INLINE void BeginRow() {}
    LANE_INLINE Bits Inside() {
        Bits bits = Bits(rows) & columns;
        if constexpr (Rows == 2) bits |= (Bits(rows >> kCoverageBox) & columns) << (N / 2);
        rows >>= kCoverageBox * Rows;
        return bits;
    }
};

// The compare of a draw that tests depth with <= or >= and writes it, as the engine draws (it
// turns between the two from frame to frame): its kernels know it without asking. 0 for any
// other draw.
LANE_INLINE uint32_t KnownDepth(const PixelPipeline& pipeline, const RenderTarget& target) {
    if (target.depth == nullptr || !pipeline.depthTest || !pipeline.depthWrite) return 0;
    if (pipeline.depthCompare == W3D_Z_GEQUAL) return W3D_Z_GEQUAL;
    if (pipeline.depthCompare == W3D_Z_GREATER) return 0;
    return W3D_Z_LEQUAL;
}

// OneRun: the box is at most one run wide, so that a row is one step with nothing set up for it.
// Known: what KnownDepth gives, or 0 to ask the pipeline.
template <Program P, uint32_t Known, int Rows, bool OneRun, typename Edges>
void ShadeRuns(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
               const RenderTarget& target, const PixelLanes& out, Edges edges, int32_t xs, int32_t xe, int32_t ys,
               int32_t ye, int32_t boxEnd, FragmentBatch& batch) {
    using Shape = RunShape<Rows>;
    constexpr bool known = Known != 0;
    const bool useDepth = known || (target.depth != nullptr && (pipeline.depthTest || pipeline.depthWrite));
    const bool test = known || (useDepth && pipeline.depthTest), write = known || (useDepth && pipeline.depthWrite);
    // In locals: the depth stores below could change them, for all the compiler knows.
    const uint32_t compare = known ? Known : pipeline.depthCompare;
    const float zValue = t.value[kAttrZ], zStepX = t.ddx[kAttrZ], zStepY = t.ddy[kAttrZ];
    const size_t depthStride = target.depthStride;
    const I column = Shape::Column(), rowOfLane = Shape::Row();
    // Covered pixels that passed the depth test, as y << 16 | x.
    uint32_t list[kListSize + N];
    int count = 0;
    auto pass = [&] {
        if constexpr (P == Program::Generic)
            ShadeList(t, constants, pipeline, out, list, count);
        else
            Queue<P>(t, constants, pipeline, out, list, count, batch);
        count = 0;
    };
    // The lanes' distances from the triangle's box corner, stepped exactly (small integers).
    const F firstColumns = ToFloat(column + (xs - t.minX));
    F fy = ToFloat(rowOfLane + (ys - t.minY));
    const I firstRow = rowOfLane == 0;
    U keys = U(rowOfLane << 16 | column) + (uint32_t(ys) << 16 | uint32_t(xs));  // of the row's first run
    float* depthRow = useDepth ? target.depth + size_t(ys) * depthStride : nullptr;
    const bool wholeRun = xs + N <= boxEnd;  // of a box one run wide
    // One run's lanes inside the triangle, at column x (zColumns: the depth plane's part of its
    // columns); its pixels that pass the depth test go into the list.
    auto step = [&](I inside, Bits bits, int32_t x, const F& zRow, F zColumns, float* rowDepths, float* nextRowDepths) {
        if (bits == 0) return;
        if (useDepth) {
            const bool whole = Rows == 1 && (OneRun ? wholeRun : x + N <= boxEnd);
            const F z = zRow + zColumns;
            if (test) {
                const LaneSet lanes{inside, bits};
                const F stored = Rows == 2 ? LoadTwoRows(rowDepths + x, nextRowDepths + x, lanes)
                                           : LoadDepths(rowDepths + x, lanes, whole);
                const I passed = compare == W3D_Z_GEQUAL ? z >= stored
                                 : compare == W3D_Z_GREATER ? z > stored
                                                            : z <= stored;
                inside &= passed;
                bits = MaskBits(inside);
                if (bits == 0) return;
            }
            if (write) {
                const LaneSet lanes{inside, bits};
                if (Rows == 2)
                    StoreTwoRows(rowDepths + x, nextRowDepths + x, lanes, z);
                else
                    StoreDepths(rowDepths + x, lanes, whole, z);
            }
        }
        count += AppendLanes(list + count, keys + uint32_t(x - xs), bits);
        if (count > kListSize - N) pass();
    };
    const I boxColumns = column < xe - xs + 1;  // of the one run of a narrow box
    const F zBoxColumns = zStepX * firstColumns;
    for (int32_t py = ys; py <= ye; py += Rows, fy += float(Rows), keys += uint32_t(Rows) << 16) {
        edges.BeginRow();
        const bool lastRowsOut = Rows == 2 && py == ye;  // the second row lies past the box
        const F zRow = zValue + zStepY * fy;
        float* const rowDepths = depthRow;
        float* const nextRowDepths = useDepth && !lastRowsOut ? rowDepths + depthStride : rowDepths;
        if (useDepth) depthRow += depthStride * Rows;
        if constexpr (Edges::kBits) {
            const Bits bits = edges.Inside() & (lastRowsOut ? (1u << Shape::kWidth) - 1 : kAllLanes);
            step(BitsMask(bits), bits, xs, zRow, zBoxColumns, rowDepths, nextRowDepths);
        } else if constexpr (OneRun) {
            const I inside = edges.Inside() & boxColumns & (lastRowsOut ? firstRow : I{} - 1);
            step(inside, MaskBits(inside), xs, zRow, zBoxColumns, rowDepths, nextRowDepths);
        } else {
            F fx = firstColumns;
            for (int32_t x = xs; x <= xe; x += Shape::kWidth, fx += float(Shape::kWidth)) {
                const I inside = edges.Inside() & (column < xe - x + 1) & (lastRowsOut ? firstRow : I{} - 1);
                step(inside, MaskBits(inside), x, zRow, zStepX * fx, rowDepths, nextRowDepths);
            }
        }
    }
    if (count > 0) pass();
}

template <Program P, uint32_t Known>
LANE_INLINE void ShadeShapes(const SetupTriangle& t, const TriangleConstants& constants, const PixelPipeline& pipeline,
                             const RenderTarget& target, const PixelLanes& out, int32_t xs, int32_t xe, int32_t ys,
                             int32_t ye, int32_t boxEnd, FragmentBatch& batch) {
    if (t.coverage != 0 && xe - xs < N) {
        if (xe - xs < N / 2)
            ShadeRuns<P, Known, 2, true>(t, constants, pipeline, target, out, CoverageRows<2>(t, xs, xe, ys), xs, xe,
                                         ys, ye, boxEnd, batch);
        else
            ShadeRuns<P, Known, 1, true>(t, constants, pipeline, target, out, CoverageRows<1>(t, xs, xe, ys), xs, xe,
                                         ys, ye, boxEnd, batch);
    } else if (!NarrowEdges<2>::Fit(t, xs, xe, ys, ye))
        ShadeRuns<P, Known, 1, false>(t, constants, pipeline, target, out, WideEdges(t, xs, ys), xs, xe, ys, ye, boxEnd,
                                      batch);
    else if (xe - xs < N / 2)
        ShadeRuns<P, Known, 2, true>(t, constants, pipeline, target, out, NarrowEdges<2>(t, xs, ys), xs, xe, ys, ye,
                                     boxEnd, batch);
    else if (xe - xs < N)
        ShadeRuns<P, Known, 1, true>(t, constants, pipeline, target, out, NarrowEdges<1>(t, xs, ys), xs, xe, ys, ye,
                                     boxEnd, batch);
    else
        ShadeRuns<P, Known, 1, false>(t, constants, pipeline, target, out, NarrowEdges<1>(t, xs, ys), xs, xe, ys, ye,
                                      boxEnd, batch);
}

// A tile's triangles in one loop: the depth test's kind asked once, each triangle's shape
// chosen without a call.
template <Program P, uint32_t Known>
void ShadeTriangles(const SetupTriangle* triangles, const uint32_t* entries, uint32_t count,
                    const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, FragmentBatch& batch) {
    const PixelLanes out(target);
    for (uint32_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count) PrefetchTriangle(triangles[entries[k + kPrefetchAhead]]);
        const SetupTriangle& t = triangles[entries[k]];
        const int32_t xs = t.minX > x0 ? t.minX : x0, xe = t.maxX < x1 - 1 ? t.maxX : x1 - 1;
        const int32_t ys = t.minY > y0 ? t.minY : y0, ye = t.maxY < y1 - 1 ? t.maxY : y1 - 1;
        if (xs > xe || ys > ye) continue;
        ShadeShapes<P, Known>(t, t.constants, pipeline, target, out, xs, xe, ys, ye, x1, batch);
    }
}

template <Program P>
void ShadeTrianglesLanes(const SetupTriangle* triangles, const uint32_t* entries, uint32_t count,
                         const PixelPipeline& pipeline, const RenderTarget& target, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, FragmentBatch& batch) {
    switch (KnownDepth(pipeline, target)) {
        case W3D_Z_LEQUAL:
            return ShadeTriangles<P, W3D_Z_LEQUAL>(triangles, entries, count, pipeline, target, x0, y0, x1, y1, batch);
        case W3D_Z_GEQUAL:
            return ShadeTriangles<P, W3D_Z_GEQUAL>(triangles, entries, count, pipeline, target, x0, y0, x1, y1, batch);
        default: return ShadeTriangles<P, 0>(triangles, entries, count, pipeline, target, x0, y0, x1, y1, batch);
    }
}

#endif  // QUORVEX_LANE_HALF

}  // namespace

#if !defined(QUORVEX_LANE_HALF)
void FlushLanes(const PixelPipeline& pipeline, const RenderTarget& target, FragmentBatch& batch) {
    const PixelLanes out(target);
    if (pipeline.program == Program::NormalMapped)
        Flush<Program::NormalMapped>(pipeline, out, batch);
    else
        Flush<Program::Plain>(pipeline, out, batch);
}
#endif

}  // namespace host::raster::QUORVEX_LANE_NAMESPACE
