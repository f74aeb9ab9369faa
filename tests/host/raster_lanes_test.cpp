// Every lane tier the processor runs draws exactly the pixels and depths of the scalar path:
// a scene of triangles of every size (edges through blocks, partial blocks at the tile and
// bitmap borders, slivers, a steep perspective plane whose lanes straddle mip levels and run
// past the last one), drawn tile by tile, for each combination in the table.
#include <cmath>
#include <memory>

#include "host/raster/pixel_pipeline.h"
#include "host/raster/texture.h"
#include "raster_scene.h"
#include "render/material.h"

namespace raster_test {

namespace {

using namespace host::raster;

constexpr int32_t kWidth = 77, kHeight = 45, kTile = 32;
constexpr float kTie = 0.5f;  // a depth both drawn and stored, where the compare modes differ

struct TextureDeleter {
    void operator()(W3D_Texture* texture) const { delete texture; }
};
using TexturePtr = std::unique_ptr<W3D_Texture, TextureDeleter>;

TexturePtr MakeTexture(uint32_t size, uint32_t seed, uint32_t minFilter, uint32_t magFilter) {
    std::vector<std::vector<uint8_t>> levels = PatternDxt1Chain(size, seed);
    const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(levels[0].data())},
                            {W3D_ATO_FORMAT, W3D_DXT1},
                            {W3D_ATO_WIDTH, size},
                            {W3D_ATO_HEIGHT, size},
                            {TAG_DONE, 0}};
    int32_t error = 0;
    TexturePtr texture(CreateTexture(tags, &error));
    if (texture == nullptr) return texture;
    for (size_t n = 1; n < levels.size(); ++n) UpdateTextureLevel(texture.get(), levels[n].data(), int32_t(n));
    SetTextureFilter(texture.get(), minFilter, magFilter);
    return texture;
}

uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }
float Uniform(uint32_t& state, float lo, float hi) { return lo + (hi - lo) * float(Next(state) >> 8) / 16777216.0f; }

// A vertex at (x, y) with perspective weight w; the second unit's coordinates are the first's
// unless `ownCoords`.
ScreenVertex MakeVertex(uint32_t& state, float x, float y, float w, float u, float v, bool ownCoords) {
    ScreenVertex s{};
    s.x = x, s.y = y;
    s.attr[kAttrZ] = Uniform(state, 0.2f, 0.8f);
    s.attr[kAttrW] = w;
    s.attr[kAttrU0] = u * w, s.attr[kAttrV0] = v * w;
    s.attr[kAttrU1] = (ownCoords ? 1.7f * v + 0.3f : u) * w, s.attr[kAttrV1] = (ownCoords ? 0.6f * u : v) * w;
    for (int c = 0; c < 4; ++c) s.attr[kAttrDiffuse + c] = Uniform(state, 0.0f, c == 3 ? 1.4f : 1.0f) * w;
    for (int c = 0; c < 3; ++c) s.attr[kAttrSpecular + c] = Uniform(state, 0.0f, 0.5f) * w;
    return s;
}

std::vector<SetupTriangle> Scene(bool ownCoords) {
    uint32_t state = 7;
    const ClipRect clip{0, 0, kWidth, kHeight};
    std::vector<SetupTriangle> triangles;
    // A floor running away from the eye: magnified in front, past the last level at the back.
    auto floor = [&](float x, float y, float w, float u, float v) { return MakeVertex(state, x, y, w, u, v, ownCoords); };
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
        float far = n % 5 == 1 ? 300.0f : n % 10 == 3 ? 3.0e7f : 0.0f;
        ScreenVertex v[3];
        for (ScreenVertex& vertex : v) {
            float w = Uniform(state, 0.1f, 1.0f);
            vertex = MakeVertex(state, cx + Uniform(state, -size, size), cy + Uniform(state, -size, size), w,
                                far + Uniform(state, -2.0f, 2.0f), Uniform(state, -2.0f, 2.0f), ownCoords);
            if (n % 4 == 0) vertex.attr[kAttrZ] = kTie;
        }
        SetupTriangles(v[0], v[1], v[2], Cull::None, clip, triangles);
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
    for (const SetupTriangle& t : scene)
        for (int32_t y0 = 0; y0 < kHeight; y0 += kTile)
            for (int32_t x0 = 0; x0 < kWidth; x0 += kTile)
                ShadeTriangleOn(tier, t, pipeline, target, x0, y0, std::min(x0 + kTile, kWidth),
                                std::min(y0 + kTile, kHeight));
    return b;
}

struct LaneCase {
    const char* name;
    bool normalMapped;
    uint32_t minFilter, magFilter;
    bool depthBuffer, depthTest, depthWrite;
    uint32_t compare;
    bool blend;
    uint32_t source, destination;
    bool dither;
    bool ownCoords;        // the second unit has coordinates of its own
    uint32_t secondSize;   // of the second unit's texture; not 64: the units are sampled apart
};

void PrintTo(const LaneCase& c, std::ostream* out) { *out << c.name; }

class LaneTiers : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneTiers, DrawWhatTheScalarPathDraws) {
    const LaneCase& c = GetParam();
    TexturePtr first = MakeTexture(64, 1, c.minFilter, c.magFilter);
    TexturePtr second = MakeTexture(c.secondSize, 2, c.minFilter, c.magFilter);
    ASSERT_TRUE(first && second);
    PixelPipeline pipeline;
    ASSERT_TRUE(ParseCombiner(c.normalMapped ? kNormalMappedCombiner : kPlainCombiner, pipeline.combiner));
    pipeline.stageTexture[0] = first.get();
    pipeline.stageTexture[1] = second.get();
    pipeline.specular = true;
    pipeline.depthTest = c.depthTest;
    pipeline.depthWrite = c.depthWrite;
    pipeline.depthCompare = c.compare;
    pipeline.blend = c.blend;
    pipeline.sourceFactor = c.source;
    pipeline.destinationFactor = c.destination;
    pipeline.dither = c.dither;
    PreparePipeline(pipeline);
    ASSERT_EQ(pipeline.program, c.normalMapped ? PixelPipeline::Program::NormalMapped : PixelPipeline::Program::Plain);
    ASSERT_TRUE(pipeline.lanes);

    std::vector<SetupTriangle> scene = Scene(c.ownCoords);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, LaneTiers,
    ::testing::Values(
        //      name                       normal min    mag    zbuf  test   write  compare        blend  src   dst   dither own   size
        LaneCase{"normal_trilinear_lequal", true, kTri, kLin, true, true, true, W3D_Z_LEQUAL, false, kSrc, kInv, false, false, 64},
        LaneCase{"normal_gequal_blended", true, kTri, kLin, true, true, true, W3D_Z_GEQUAL, true, kSrc, kInv, false, false, 64},
        LaneCase{"normal_greater_no_write", true, kTri, kLin, true, true, false, W3D_Z_GREATER, true, kOne, kOne, false, false, 64},
        LaneCase{"normal_bilinear", true, kLin, kLin, true, false, true, W3D_Z_LEQUAL, false, kSrc, kInv, false, false, 64},
        LaneCase{"normal_nearest", true, kNear, kNear, true, true, true, W3D_Z_LEQUAL, false, kSrc, kInv, false, false, 64},
        LaneCase{"normal_nearest_magnified", true, kTri, kNear, true, true, true, W3D_Z_LEQUAL, true, kSrc, kInv, false, false, 64},
        LaneCase{"normal_own_coordinates", true, kTri, kLin, true, true, true, W3D_Z_LEQUAL, false, kSrc, kInv, false, true, 64},
        LaneCase{"normal_units_of_two_sizes", true, kTri, kLin, true, true, true, W3D_Z_GEQUAL, true, kSrc, kInv, false, false, 16},
        LaneCase{"normal_dithered", true, kTri, kLin, true, true, true, W3D_Z_LEQUAL, true, kSrc, kInv, true, false, 64},
        LaneCase{"plain_trilinear_blended", false, kTri, kLin, true, true, true, W3D_Z_LEQUAL, true, kInv, kSrc, false, false, 64},
        LaneCase{"plain_nearest_min_linear_mag", false, kNear, kLin, true, true, true, W3D_Z_GREATER, false, kSrc, kInv, false, false, 64},
        LaneCase{"plain_without_depth_buffer", false, kTri, kLin, false, true, true, W3D_Z_LEQUAL, true, kSrc, kOne, false, false, 64},
        LaneCase{"plain_dithered_blended", false, kLin, kNear, true, false, false, W3D_Z_LEQUAL, true, kSrc, kInv, true, false, 64}),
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
