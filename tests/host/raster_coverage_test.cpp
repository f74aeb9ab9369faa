// Which pixels a triangle covers: the top-left rule, culling, and triangles that are off the
// bitmap, degenerate, huge or not finite.
#include <cmath>
#include <limits>

#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kSize = 32;

// Adds 1/255 of white per covered pixel (additive blending), so each pixel's red byte counts
// the triangles that covered it.
class Coverage : public ::testing::Test {
protected:
    Coverage() : session_(HostWarp3DInterface(), kSize, kSize) {
        session_.State(W3D_BLENDING, true);
        session_.W3D().W3D_SetBlendMode(session_.Context(), W3D_ONE, W3D_ONE);
    }
    void Draw(std::vector<Vertex> vertices) {
        for (Vertex& v : vertices) v.r = v.g = v.b = 1.0f / 255;
        session_.Draw(vertices);
    }
    uint32_t Count(uint32_t x, uint32_t y) { return session_.Pixel(x, y) >> 16 & 255; }
    uint32_t Covered() {
        uint32_t covered = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) covered += Count(x, y) != 0;
        return covered;
    }
    Session session_;
};

TEST_F(Coverage, EdgesThroughPixelCentresKeepOnlyTopAndLeftPixels) {
    // A square from centre (2.5, 2.5) to centre (6.5, 6.5): its top and left edges pass through
    // centres that it keeps; its bottom and right ones through centres that it leaves.
    Draw(Quad(2.5f, 2.5f, 6.5f, 6.5f, 0.5f));
    EXPECT_EQ(Covered(), 16u);
    EXPECT_EQ(Count(2, 2), 1u);
    EXPECT_EQ(Count(5, 5), 1u);
    EXPECT_EQ(Count(6, 5), 0u);
    EXPECT_EQ(Count(5, 6), 0u);
}

TEST_F(Coverage, SharedEdgesNeitherCrackNorBlendTwice) {
    // A fan around a sub-pixel centre covering the whole bitmap.
    std::vector<Vertex> fan;
    const float cx = 13.37f, cy = 17.81f;
    for (int i = 0; i < 7; ++i) {
        float a0 = 6.2831853f * i / 7, a1 = 6.2831853f * (i + 1) / 7;
        fan.push_back({cx, cy, 0.5f});
        fan.push_back({cx + 80 * std::cos(a0), cy + 80 * std::sin(a0), 0.5f});
        fan.push_back({cx + 80 * std::cos(a1), cy + 80 * std::sin(a1), 0.5f});
    }
    Draw(fan);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) ASSERT_EQ(Count(x, y), 1u) << x << "," << y;
}

TEST_F(Coverage, BackFacesAreCulledOnlyWithCulling) {
    std::vector<Vertex> front = Quad(0, 0, 8, 8, 0.5f);
    std::vector<Vertex> back = {front[3], front[5], front[4]};  // clockwise as seen on the screen
    session_.State(W3D_CULLFACE, true);
    Draw(back);
    EXPECT_EQ(Covered(), 0u);
    Draw({front[3], front[4], front[5]});
    EXPECT_GT(Covered(), 0u);
    session_.State(W3D_CULLFACE, false);
    Draw(back);
    EXPECT_EQ(Count(6, 1), 2u);
}

struct BadTriangle {
    const char* name;
    Vertex a, b, c;
    uint32_t covered;  // pixels of the 32x32 bitmap
};

void PrintTo(const BadTriangle& t, std::ostream* out) { *out << t.name; }

class BadTriangles : public Coverage, public ::testing::WithParamInterface<BadTriangle> {};

TEST_P(BadTriangles, StayInsideTheBitmap) {
    const BadTriangle& t = GetParam();
    Draw({t.a, t.b, t.c});
    EXPECT_EQ(Covered(), t.covered) << t.name;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) ASSERT_LE(Count(x, y), 1u) << t.name;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHuge = 1e30f;

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTriangles,
    ::testing::Values(BadTriangle{"nan", {0, 0, 0.5f}, {kNaN, 0, 0.5f}, {0, 30, 0.5f}, 0},
                      BadTriangle{"infinite", {0, 0, 0.5f}, {kInf, 0, 0.5f}, {0, kInf, 0.5f}, 0},
                      BadTriangle{"nan depth", {0, 0, kNaN}, {30, 0, 0.5f}, {0, 30, 0.5f}, 0},
                      BadTriangle{"degenerate", {1, 1, 0.5f}, {20, 20, 0.5f}, {30, 30, 0.5f}, 0},
                      BadTriangle{"a point", {5, 5, 0.5f}, {5, 5, 0.5f}, {5, 5, 0.5f}, 0},
                      BadTriangle{"wholly left", {-50, 0, 0.5f}, {-10, 0, 0.5f}, {-50, 30, 0.5f}, 0},
                      BadTriangle{"wholly below", {0, 40, 0.5f}, {30, 40, 0.5f}, {0, 90, 0.5f}, 0},
                      BadTriangle{"half off", {-16, 0, 0.5f}, {16, 0, 0.5f}, {-16, 32, 0.5f}, 15 * 16 / 2},
                      BadTriangle{"huge", {-kHuge, -kHuge, 0.5f}, {kHuge, -kHuge, 0.5f}, {0, kHuge, 0.5f}, kSize * kSize},
                      BadTriangle{"huge sliver", {-kHuge, 10, 0.5f}, {kHuge, 10.5f, 0.5f}, {-kHuge, 11, 0.5f}, kSize},
                      BadTriangle{"beyond the guard band", {-1e6f, -1e6f, 0.5f}, {1e6f, 16, 0.5f}, {-1e6f, 1e6f, 0.5f},
                                  kSize * kSize}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// Textured, with weights of every sign and coordinates far out: nothing to crash on.
TEST(RasterBounds, TexturedTrianglesWithWildWeightsAndCoordinates) {
    Session s(HostWarp3DInterface(), 16, 16);
    s.State(W3D_TEXMAPPING, true);
    s.W3D().W3D_BindTexture(s.Context(), 0, s.Texture(W3D_DXT1, 8, 8, PatternDxt1Chain(8, 5)));
    static const TagItem textureOnly[] = {{W3D_BLEND_STAGE, 0}, {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE}, {TAG_DONE, 0}};
    s.W3D().W3D_SetTextureBlendTags(s.Context(), textureOnly);
    for (float w : {0.0f, -1.0f, 1e-30f, 1e30f}) {
        std::vector<Vertex> quad = Quad(0, 0, 16, 16, 0.5f, 1e30f, -1e30f);
        quad[0].w = w;
        s.Draw(quad);
    }
    uint32_t opaque = 0;
    for (uint32_t pixel : s.Picture().pixels) opaque += pixel >> 24 == 255;
    EXPECT_GT(opaque, 0u);
}

// Drawing into a bitmap inside a larger buffer touches none of the buffer around it.
TEST(RasterBounds, NothingOutsideTheDrawRegionChanges) {
    constexpr uint32_t kWidth = 20, kHeight = 12, kPitch = 32, kRows = 16;
    std::vector<uint32_t> buffer(kPitch * kRows, 0x12345678);
    BitMap inner{kWidth, kHeight, kPitch * 4, 32, buffer.data() + 2 * kPitch};
    Session session(HostWarp3DInterface(), 4, 4);
    ASSERT_EQ(session.W3D().W3D_SetDrawRegion(session.Context(), &inner, 0, nullptr), W3D_SUCCESS);
    const W3D_Color white{1, 1, 1, 1};
    session.W3D().W3D_ClearBuffers(session.Context(), &white, nullptr, nullptr);
    session.Draw({{-kHuge, -kHuge, 0.5f}, {kHuge, -kHuge, 0.5f}, {0, kHuge, 0.5f}});
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < kPitch; ++x) {
            bool inside = y >= 2 && y < 2 + kHeight && x < kWidth;
            if (!inside) {
                ASSERT_EQ(buffer[y * kPitch + x], 0x12345678u) << x << "," << y;
            }
        }
}

}  // namespace

}  // namespace raster_test
