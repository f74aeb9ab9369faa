// Every lane tier the processor runs draws exactly the pixels and depths of the scalar path:
// a scene of triangles of every size (edges through blocks, partial blocks at the tile and
// bitmap borders, slivers, a steep perspective plane whose lanes straddle mip levels and run
// past the last one), drawn tile by tile, for each combination in the table.
#include <cmath>
#include <memory>

#include "host/raster/pixel_pipeline.h"
#include "host/raster/texture.h"
#include "render/material.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

using namespace host::raster;

constexpr int32_t kWidth = 77, kHeight = 45, kTile = 32;
constexpr float kTie = 0.5f;  // a depth both drawn and stored, where the compare modes differ

struct TextureDeleter {
    void operator()(W3D_Texture* texture) const { delete texture; }
};
using TexturePtr = std::unique_ptr<W3D_Texture, TextureDeleter>;

// A pseudo-random DXT1 texture; a square one gets every level given, others build their chain.
TexturePtr MakeTexture(uint32_t width, uint32_t height, uint32_t seed, uint32_t minFilter, uint32_t magFilter) {
    std::vector<std::vector<uint8_t>> levels = PatternDxt1Chain(width, seed);
    if (width != height) levels = {PatternDxt1(width, height, seed)};
    const host::w3d::TextureRequest request{levels[0].data(), W3D_DXT1, width, height, width != height ? 1u : 0u};
    int32_t error = 0;
    TexturePtr texture(CreateTexture(request, &error));
    if (texture == nullptr) return texture;
    for (size_t n = 1; n < levels.size(); ++n) UpdateTextureLevel(texture.get(), levels[n].data(), int32_t(n));
    SetTextureFilter(texture.get(), minFilter, magFilter);
    CompleteLevels(*texture);  // as a draw call does, before its pipeline reads the levels
    return texture;
}

uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }
float Uniform(uint32_t& state, float lo, float hi) { return lo + (hi - lo) * float(Next(state) >> 8) / 16777216.0f; }

// A vertex at (x, y) with perspective weight w; the second unit's coordinates are the first's
// unless `ownCoords`; its diffuse alpha is 1 with `opaque`.
ScreenVertex MakeVertex(uint32_t& state, float x, float y, float w, float u, float v, bool ownCoords, bool opaque) {
    ScreenVertex s{};
    s.x = x, s.y = y;
    s.attr[kAttrZ] = Uniform(state, 0.2f, 0.8f);
    s.attr[kAttrW] = w;
    s.attr[kAttrU0] = u * w, s.attr[kAttrV0] = v * w;
    s.attr[kAttrU1] = (ownCoords ? 1.7f * v + 0.3f : u) * w, s.attr[kAttrV1] = (ownCoords ? 0.6f * u : v) * w;
    for (int c = 0; c < 4; ++c) s.attr[kAttrDiffuse + c] = Uniform(state, 0.0f, c == 3 ? 1.4f : 1.0f) * w;
    if (opaque) s.attr[kAttrDiffuse + 3] = w;
    for (int c = 0; c < 3; ++c) s.attr[kAttrSpecular + c] = Uniform(state, 0.0f, 0.5f) * w;
    return s;
}

// With `mixedCoords`, only the small triangles of every other pair have coordinates of their
// own on the second unit, and with `mixedOpaque` every third is opaque: fragments of both
// kinds queue together, in one lane.
std::vector<SetupTriangle> Scene(bool ownCoords, bool mixedCoords, bool opaque, bool mixedOpaque) {
    uint32_t state = 7;
    const ClipRect clip{0, 0, kWidth, kHeight};
    std::vector<SetupTriangle> triangles;
    // A floor running away from the eye: magnified in front, past the last level at the back.
    auto floor = [&](float x, float y, float w, float u, float v) {
        return MakeVertex(state, x, y, w, u, v, ownCoords, opaque);
    };
    SetupTriangles(floor(-20, 44.6f, 1.0f, 0, 0), floor(97, 44.6f, 1.0f, 0.5f, 0), floor(38.5f, 1.3f, 0.01f, 0.25f, 60),
                   Cull::None, clip, triangles);
    // A triangle thousands of pixels across, one edge through the bitmap: edge values beyond 32 bits.
    SetupTriangles(floor(-3000, -2030, 0.5f, 0, 0), floor(3000, 2070, 0.5f, 90, 3), floor(-3000, 3000, 0.5f, 0, 90),
                   Cull::None, clip, triangles);
    // Triangles of every size from slivers to a third of the bitmap, some reaching past it;
    // every fourth at the depth kTie, some far out in texture space (where texel addressing
    // gives up on coordinates beyond a billion texels).
    for (int n = 0; n < 60; ++n) {
        float size = n % 3 == 0 ? Uniform(state, 0.5f, 4.0f) : Uniform(state, 3.0f, 30.0f);
        float cx = Uniform(state, -5.0f, kWidth + 5.0f), cy = Uniform(state, -5.0f, kHeight + 5.0f);
        float far = n % 5 == 1 ? 300.0f : n % 10 == 3 ? 3.0e7f : n % 10 == 8 ? -3.0e8f : 0.0f;
        ScreenVertex v[3];
        for (ScreenVertex& vertex : v) {
            float w = Uniform(state, 0.1f, 1.0f);
            vertex = MakeVertex(state, cx + Uniform(state, -size, size), cy + Uniform(state, -size, size), w,
                                far + Uniform(state, -2.0f, 2.0f), Uniform(state, -2.0f, 2.0f),
                                ownCoords || (mixedCoords && n % 4 >= 2), opaque || (mixedOpaque && n % 3 == 1));
            if (n % 4 == 0) vertex.attr[kAttrZ] = kTie;
        }
        SetupTriangles(v[0], v[1], v[2], Cull::None, clip, triangles);
        // Some small ones twice over: fragments of both in one lane, blending onto one pixel.
        if (n % 6 == 0) SetupTriangles(v[0], v[1], v[2], Cull::None, clip, triangles);
    }
    // Slim boxes of every width up to past two runs of the widest tier, across the tile edges:
    // rows of one run and of several, clipped by the tile on either side.
    for (int width = 1; width <= 18; ++width) {
        float x = float(kTile * (1 + width % 2)) - 0.5f * float(width) + 0.3f;
        float y = width % 3 == 0 ? 29.6f : width % 3 == 1 ? 3.2f : 38.4f;
        auto corner = [&](float cx, float cy) {
            return MakeVertex(state, cx, cy, Uniform(state, 0.1f, 1.0f), Uniform(state, -2.0f, 2.0f),
                              Uniform(state, -2.0f, 2.0f), ownCoords, opaque);
        };
        SetupTriangles(corner(x, y), corner(x + float(width), y + 0.7f), corner(x + 0.4f, y + 5.3f), Cull::None, clip,
                       triangles);
    }
    return triangles;
}

struct Buffers {
    std::vector<uint32_t> pixels;
    std::vector<float> depth;
};

Buffers StartBuffers() {
    Buffers b{std::vector<uint32_t>(size_t(kWidth) * kHeight), std::vector<float>(size_t(kWidth) * kHeight)};
    uint32_t state = 11;
    for (uint32_t& p : b.pixels) p = Next(state);
    for (float& d : b.depth) d = Next(state) % 3 == 0 ? kTie : Uniform(state, 0.2f, 0.8f);
    return b;
}

// The scene drawn tile by tile as the renderer does, on one tier.
Buffers Draw(SimdTier tier, const std::vector<SetupTriangle>& scene, const PixelPipeline& pipeline, bool depthBuffer) {
    Buffers b = StartBuffers();
    RenderTarget target;
    target.pixels = b.pixels.data();
    target.pixelStride = kWidth;
    target.depth = depthBuffer ? b.depth.data() : nullptr;
    target.depthStride = kWidth;
    target.clip = {0, 0, kWidth, kHeight};
    for (int32_t y0 = 0; y0 < kHeight; y0 += kTile)
        for (int32_t x0 = 0; x0 < kWidth; x0 += kTile) {
            BoxShader shader(tier, pipeline, target, x0, y0, std::min(x0 + kTile, kWidth),
                             std::min(y0 + kTile, kHeight));
            for (const SetupTriangle& t : scene) shader.Shade(t);
        }
    return b;
}

using Program = PixelPipeline::Program;

struct LaneCase {
    const char* name;
    const TagItem* combiner = kNormalMappedCombiner;  // null: the combiner before any tag list
    Program program = Program::NormalMapped;          // the path it must take
    uint32_t minFilter = W3D_LINEAR_MIP_LINEAR, magFilter = W3D_LINEAR;
    bool depthBuffer = true, depthTest = true, depthWrite = true;
    uint32_t compare = W3D_Z_LEQUAL;
    bool blend = false;
    uint32_t source = W3D_SRC_ALPHA, destination = W3D_ONE_MINUS_SRC_ALPHA;
    bool dither = false;
    bool ownCoords = false;      // the second unit has coordinates of its own
    bool mixedCoords = false;    // some triangles' second unit has coordinates of its own
    bool opaque = false;         // diffuse alpha 1 at every vertex
    bool mixedOpaque = false;    // of some triangles
    uint32_t secondSize = 64;    // of the second unit's texture; not 64: the units are sampled apart
    uint32_t firstHeight = 64;   // of the first unit's texture, 64 wide
    bool textured = true, specular = true;
};

void PrintTo(const LaneCase& c, std::ostream* out) { *out << c.name; }

class LaneTiers : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneTiers, DrawWhatTheScalarPathDraws) {
    const LaneCase& c = GetParam();
    TexturePtr first = MakeTexture(64, c.firstHeight, 1, c.minFilter, c.magFilter);
    TexturePtr second = MakeTexture(c.secondSize, c.secondSize, 2, c.minFilter, c.magFilter);
    ASSERT_TRUE(first && second);
    PixelPipeline pipeline;
    if (c.combiner == nullptr)
        pipeline.combiner = host::w3d::DefaultCombiner();
    else
        ASSERT_TRUE(ParseCombiner(c.combiner, pipeline.combiner));
    if (c.textured) {
        pipeline.stageTexture[0] = first.get();
        pipeline.stageTexture[1] = second.get();
    }
    pipeline.specular = c.specular;
    pipeline.depthTest = c.depthTest;
    pipeline.depthWrite = c.depthWrite;
    pipeline.depthCompare = c.compare;
    pipeline.blend = c.blend;
    pipeline.sourceFactor = c.source;
    pipeline.destinationFactor = c.destination;
    pipeline.dither = c.dither;
    PreparePipeline(pipeline);
    ASSERT_EQ(pipeline.program, c.program);
    ASSERT_TRUE(pipeline.lanes);

    std::vector<SetupTriangle> scene = Scene(c.ownCoords, c.mixedCoords, c.opaque, c.mixedOpaque);
    Buffers start = StartBuffers(), reference = Draw(SimdTier::Scalar, scene, pipeline, c.depthBuffer);
    size_t drawn = 0;
    for (size_t i = 0; i < start.pixels.size(); ++i) drawn += reference.pixels[i] != start.pixels[i];
    ASSERT_GT(drawn, start.pixels.size() / 3) << "the scene must cover much of the bitmap";
    if (c.depthTest && c.depthBuffer) {
        ASSERT_LT(drawn, start.pixels.size() * 9 / 10) << "the depth test must reject some pixels";
    }

    for (SimdTier tier : {SimdTier::Sse4, SimdTier::Avx2, SimdTier::Avx512}) {
        if (tier > CpuSimdTier()) continue;
        Buffers lanes = Draw(tier, scene, pipeline, c.depthBuffer);
        size_t wrong = 0, first = 0;
        for (size_t i = lanes.pixels.size(); i-- > 0;)
            if (lanes.pixels[i] != reference.pixels[i] || std::memcmp(&lanes.depth[i], &reference.depth[i], 4) != 0)
                ++wrong, first = i;
        EXPECT_EQ(wrong, 0u) << SimdTierName(tier) << ": first at (" << first % kWidth << ", " << first / kWidth
                             << "), pixel " << std::hex << lanes.pixels[first] << " instead of " << reference.pixels[first]
                             << std::dec << ", depth " << lanes.depth[first] << " instead of " << reference.depth[first];
    }
}

constexpr uint32_t kTri = W3D_LINEAR_MIP_LINEAR, kLin = W3D_LINEAR, kNear = W3D_NEAREST;
constexpr uint32_t kSrc = W3D_SRC_ALPHA, kInv = W3D_ONE_MINUS_SRC_ALPHA, kOne = W3D_ONE;

// Combiners of no set-up of the engine's: every operation and argument, and a stage without
// a texture of its own.
const TagItem kDot3Chain[] = {{W3D_BLEND_STAGE, 0},           {W3D_BLEND_COLOR_OP, W3D_COMBINE_DOT3},
                              {W3D_BLEND_COLOR_ARG1, W3D_ARG_DIFFUSE}, {W3D_BLEND_COLOR_ARG2, W3D_ARG_TEXTURE},
                              {W3D_BLEND_STAGE, 1},           {W3D_BLEND_COLOR_OP, W3D_COMBINE_ADD},
                              {W3D_BLEND_COLOR_ARG1, W3D_ARG_SPECULAR}, {W3D_BLEND_COLOR_ARG2, W3D_ARG_PREVIOUS},
                              {W3D_BLEND_STAGE, 2},           {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE},
                              {TAG_DONE, 0}};
const TagItem kTwoTextures[] = {{W3D_BLEND_STAGE, 0},           {W3D_BLEND_COLOR_ARG1, W3D_ARG_DIFFUSE},
                                {W3D_BLEND_STAGE, 1},           {W3D_BLEND_COLOR_OP, W3D_COMBINE_ADD},
                                {W3D_BLEND_STAGE, 2},           {W3D_BLEND_COLOR_OP, W3D_COMBINE_SELECT_PREVIOUS},
                                {TAG_DONE, 0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, LaneTiers,
    ::testing::Values(
        LaneCase{.name = "normal_trilinear_lequal"},
        LaneCase{.name = "normal_gequal_blended", .compare = W3D_Z_GEQUAL, .blend = true},
        LaneCase{.name = "normal_opaque_blended", .blend = true, .opaque = true},
        LaneCase{.name = "normal_some_opaque_blended", .blend = true, .mixedCoords = true, .mixedOpaque = true},
        LaneCase{.name = "plain_some_opaque_blended",
                 .combiner = kPlainCombiner,
                 .program = Program::Plain,
                 .blend = true,
                 .mixedOpaque = true},
        LaneCase{.name = "normal_greater_no_write",
                 .depthWrite = false,
                 .compare = W3D_Z_GREATER,
                 .blend = true,
                 .source = kOne,
                 .destination = kOne},
        LaneCase{.name = "normal_bilinear", .minFilter = kLin, .depthTest = false},
        LaneCase{.name = "normal_nearest", .minFilter = kNear, .magFilter = kNear},
        LaneCase{.name = "normal_nearest_magnified", .magFilter = kNear, .blend = true},
        LaneCase{.name = "normal_own_coordinates", .ownCoords = true},
        LaneCase{.name = "normal_some_own_coordinates", .blend = true, .mixedCoords = true},
        LaneCase{.name = "normal_some_own_coordinates_sizes_apart", .mixedCoords = true, .secondSize = 16},
        LaneCase{.name = "normal_units_of_two_sizes", .compare = W3D_Z_GEQUAL, .blend = true, .secondSize = 16},
        LaneCase{.name = "normal_dithered", .blend = true, .dither = true},
        LaneCase{.name = "plain_trilinear_blended",
                 .combiner = kPlainCombiner,
                 .program = Program::Plain,
                 .blend = true,
                 .source = kInv,
                 .destination = kSrc},
        LaneCase{.name = "plain_nearest_min_linear_mag",
                 .combiner = kPlainCombiner,
                 .program = Program::Plain,
                 .minFilter = kNear,
                 .compare = W3D_Z_GREATER},
        LaneCase{.name = "plain_without_depth_buffer",
                 .combiner = kPlainCombiner,
                 .program = Program::Plain,
                 .depthBuffer = false,
                 .blend = true,
                 .destination = kOne},
        LaneCase{.name = "plain_dithered_blended",
                 .combiner = kPlainCombiner,
                 .program = Program::Plain,
                 .minFilter = kLin,
                 .magFilter = kNear,
                 .depthTest = false,
                 .depthWrite = false,
                 .blend = true,
                 .dither = true},
        LaneCase{.name = "generic_default_non_square",
                 .combiner = nullptr,
                 .program = Program::Generic,
                 .blend = true,
                 .firstHeight = 16},
        LaneCase{.name = "generic_dot3_chain",
                 .combiner = kDot3Chain,
                 .program = Program::Generic,
                 .compare = W3D_Z_GEQUAL,
                 .ownCoords = true},
        LaneCase{.name = "generic_two_textures_nearest",
                 .combiner = kTwoTextures,
                 .program = Program::Generic,
                 .minFilter = kNear,
                 .magFilter = kNear,
                 .blend = true,
                 .secondSize = 16,
                 .specular = false},
        LaneCase{.name = "generic_untextured",
                 .combiner = kDot3Chain,
                 .program = Program::Generic,
                 .dither = true,
                 .textured = false,
                 .specular = false}),
    [](const ::testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.name); });

TEST(SimdTierSetting, NamesEveryTier) {
    for (SimdTier tier : {SimdTier::Scalar, SimdTier::Sse4, SimdTier::Avx2, SimdTier::Avx512}) {
        SimdTier parsed = SimdTier::Scalar;
        ASSERT_TRUE(ParseSimdTier(SimdTierName(tier), parsed));
        EXPECT_EQ(parsed, tier);
    }
    SimdTier untouched = SimdTier::Avx2;
    EXPECT_FALSE(ParseSimdTier("avx3", untouched));
    EXPECT_FALSE(ParseSimdTier("", untouched));
    EXPECT_EQ(untouched, SimdTier::Avx2);
    EXPECT_LE(ShadingSimdTier(), CpuSimdTier());
}

}  // namespace

}  // namespace raster_test
