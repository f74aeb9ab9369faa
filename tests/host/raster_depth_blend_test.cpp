// Depth compare modes and writes, the colour clear, and the blend factors.
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

// Quads are white unless recoloured and the bitmap starts black, so 255 means drawn and 0 means
// rejected.
uint32_t Red(uint32_t pixel) { return pixel >> 16 & 255; }

// The value in the buffer, the depth drawn against it, and whether the draw should show. In the
// last case 2.0 is stored and 1.5 must fail GREATER; were the stored value alone cut to 1, it
// would pass.
struct DepthCase {
    uint32_t mode;
    float stored, incoming;
    bool passes;
};

class DepthCompare : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthCompare, PassesAsTheModeSays) {
    const DepthCase& c = GetParam();
    Session s(HostWarp3DInterface(), 8, 8);
    // The clear takes a pointer to double, so the float is widened into a local first.
    const double stored = c.stored;
    s.W3D().W3D_ClearZBuffer(s.Context(), &stored);
    s.State(W3D_ZBUFFER, true);
    s.W3D().W3D_SetZCompareMode(s.Context(), c.mode);
    s.Draw(Quad(0, 0, 8, 8, c.incoming));
    EXPECT_EQ(Red(s.Pixel(4, 4)), c.passes ? 255u : 0u);
}

// Depths beyond [0, 1] (nearer than the near plane) compare as they come.
INSTANTIATE_TEST_SUITE_P(Modes, DepthCompare,
                         ::testing::Values(DepthCase{W3D_Z_GEQUAL, 0.5f, 0.5f, true},
                                           DepthCase{W3D_Z_GEQUAL, 0.5f, 0.4f, false},
                                           DepthCase{W3D_Z_GEQUAL, 0.5f, 1.5f, true},
                                           DepthCase{W3D_Z_LEQUAL, 0.5f, 0.5f, true},
                                           DepthCase{W3D_Z_LEQUAL, 0.5f, 0.6f, false},
                                           DepthCase{W3D_Z_LEQUAL, 0.5f, -0.5f, true},
                                           DepthCase{W3D_Z_GREATER, 0.5f, 0.5f, false},
                                           DepthCase{W3D_Z_GREATER, 0.5f, 0.6f, true},
                                           DepthCase{W3D_Z_GREATER, 2.0f, 1.5f, false}));

// The engine's alternation: each frame passes against what the other half left, and a pixel
// left uncovered by a frame keeps the depth of the frame before.
TEST(DepthHalves, UncoveredPixelsKeepTheOlderFramesDepth) {
    Session s(HostWarp3DInterface(), 8, 8);
    const double middle = 0.5;
    // 0.5 is the border between the two halves, so a first frame from either half passes against
    // it.
    s.W3D().W3D_ClearZBuffer(s.Context(), &middle);
    s.State(W3D_ZBUFFER, true);
    s.State(W3D_ZBUFFERUPDATE, true);
    // The sign of ztrick picks the half and the compare mode together. Negative values give depths
    // below 0.5, where nearer is smaller, hence LEQUAL; positive ones give depths above 0.5, where
    // nearer is larger, hence GEQUAL. At distance 10 that is 0.45 or 0.55.
    auto frame = [&](float ztrick, float distance, float x1) {
        const W3D_Color black{0, 0, 0, 1};
        // Clears the colour but passes null for depth. A red pixel afterwards was thus drawn in
        // this frame, while the depths of earlier frames remain to be compared against.
        s.W3D().W3D_ClearBuffers(s.Context(), &black, nullptr, nullptr);
        s.W3D().W3D_SetZCompareMode(s.Context(), ztrick > 0 ? W3D_Z_GEQUAL : W3D_Z_LEQUAL);
        s.Draw(Quad(0, 0, x1, 8, ztrick / distance + 0.5f));
    };
    frame(-0.5f, 10, 8);  // both pixels, depth 0.45
    frame(0.5f, 10, 4);   // left pixel only, 0.55
    EXPECT_EQ(Red(s.Pixel(1, 4)), 255u);
    frame(-0.5f, 20, 8);  // 0.475: passes against 0.55 on the left, not against 0.45 on the right
    EXPECT_EQ(Red(s.Pixel(1, 4)), 255u);
    EXPECT_EQ(Red(s.Pixel(6, 4)), 0u);
    frame(-0.5f, 10, 8);  // as near as the old value: passes
    EXPECT_EQ(Red(s.Pixel(6, 4)), 255u);
}

// Draws a near quad and then a farther one, first with depth writes off and then with them on. The
// farther one shows only if the near depth was not stored.
TEST(DepthWrite, OffLeavesTheBufferAsItWas) {
    Session s(HostWarp3DInterface(), 8, 8);
    const double far = 1.0;
    s.W3D().W3D_ClearZBuffer(s.Context(), &far);
    s.State(W3D_ZBUFFER, true);
    s.W3D().W3D_SetZCompareMode(s.Context(), W3D_Z_LEQUAL);
    s.Draw(Quad(0, 0, 8, 8, 0.2f));  // writes off
    std::vector<Vertex> second = Quad(0, 0, 8, 8, 0.5f);
    // Without green, the second quad can be told from the white first one: a green of 0 means it
    // was drawn on top.
    for (Vertex& v : second) v.g = 0;
    s.Draw(second);
    EXPECT_EQ(s.Pixel(4, 4) >> 8 & 255, 0u);  // drawn over: 0.2 was never stored
    s.State(W3D_ZBUFFERUPDATE, true);
    // Passes because the buffer still holds the 1.0 of the clear; this time 0.2 is stored, and the
    // second quad at 0.5 fails LEQUAL against it.
    s.Draw(Quad(0, 0, 8, 8, 0.2f));
    s.Draw(second);
    EXPECT_EQ(s.Pixel(4, 4) >> 8 & 255, 255u);  // hidden behind the stored 0.2
}

TEST(ColourClear, ClearsColourOnlyWhenDepthIsNull) {
    Session s(HostWarp3DInterface(), 8, 8);
    // With 0 in the buffer, LEQUAL rejects the quad at 0.5 below. If the colour clear also reset
    // the depth to a far value, that quad would appear.
    const double near = 0.0;
    s.W3D().W3D_ClearZBuffer(s.Context(), &near);
    const W3D_Color engineGrey{0.5f, 0.5f, 0.55f, 0.0f};
    ASSERT_EQ(s.W3D().W3D_ClearBuffers(s.Context(), &engineGrey, nullptr, nullptr), W3D_SUCCESS);
    // Channels round to the nearest step: 0.5 * 255 = 127.5 gives 0x80 and 0.55 * 255 = 140.25
    // gives 0x8c. The clear's alpha of 0 is written too.
    EXPECT_EQ(s.Pixel(3, 3), 0x0080808cu);
    s.State(W3D_ZBUFFER, true);
    s.W3D().W3D_SetZCompareMode(s.Context(), W3D_Z_LEQUAL);
    s.Draw(Quad(0, 0, 8, 8, 0.5f));
    EXPECT_EQ(s.Pixel(3, 3), 0x0080808cu);  // the depth 0 stayed
}

// Once the buffer is freed, clearing it or freeing it again reports W3D_NOZBUFFER. A draw with
// depth test and writes both switched on still succeeds, as if every pixel passed.
TEST(ZBuffer, WithoutOneDepthIsIgnoredAndClearsFail) {
    Session s(HostWarp3DInterface(), 8, 8);
    ASSERT_EQ(s.W3D().W3D_FreeZBuffer(s.Context()), W3D_SUCCESS);
    const double middle = 0.5;
    EXPECT_EQ(s.W3D().W3D_ClearZBuffer(s.Context(), &middle), W3D_NOZBUFFER);
    EXPECT_EQ(s.W3D().W3D_FreeZBuffer(s.Context()), W3D_NOZBUFFER);
    s.State(W3D_ZBUFFER, true);
    s.State(W3D_ZBUFFERUPDATE, true);
    s.Draw(Quad(0, 0, 8, 8, 0.5f));
    EXPECT_EQ(Red(s.Pixel(4, 4)), 255u);
}

struct BlendCase {
    uint32_t source, destination;
    bool blending;
    uint32_t expectedRed;  // 0.8 red at alpha 0.25 over red 0.4 (102)
};

class Blend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(Blend, CombinesSourceAndDestination) {
    const BlendCase& c = GetParam();
    Session s(HostWarp3DInterface(), 8, 8);
    const W3D_Color under{0.4f, 0, 0, 1};
    // The clear lays down the destination colour, so it has to come before the blended draw.
    s.W3D().W3D_ClearBuffers(s.Context(), &under, nullptr, nullptr);
    s.State(W3D_BLENDING, c.blending);
    ASSERT_EQ(s.W3D().W3D_SetBlendMode(s.Context(), c.source, c.destination), W3D_SUCCESS);
    std::vector<Vertex> quad = Quad(0, 0, 8, 8, 0.5f);
    for (Vertex& v : quad) v.r = 0.8f, v.g = v.b = 0, v.a = 0.25f;
    s.Draw(quad);
    // The tolerance of 1 allows either rounding of sums that end in a half, such as 127.5.
    EXPECT_NEAR(double(Red(s.Pixel(4, 4))), double(c.expectedRed), 1.0);
}

// With both factors ONE the sum is 204 + 102 = 306, which must saturate at 255 and not wrap. The
// last case switches blending off: its factors are accepted but ignored, and the source's 204
// replaces what was there.
INSTANTIATE_TEST_SUITE_P(Factors, Blend,
                         ::testing::Values(BlendCase{W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA, true, 128},  // 51 + 76.5
                                           BlendCase{W3D_SRC_ALPHA, W3D_ONE, true, 153},                  // 51 + 102
                                           BlendCase{W3D_ONE, W3D_ONE, true, 255},
                                           BlendCase{W3D_ONE_MINUS_SRC_ALPHA, W3D_SRC_ALPHA, true, 179},  // 153 + 25.5
                                           BlendCase{W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA, false, 204}));

// Each call pairs one unknown factor with a valid one, so source and destination are shown to be
// checked separately.
TEST(Blend, RefusesUnknownFactors) {
    Session s(HostWarp3DInterface(), 8, 8);
    EXPECT_EQ(s.W3D().W3D_SetBlendMode(s.Context(), 0, W3D_ONE), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_SetBlendMode(s.Context(), W3D_ONE, 99), W3D_ILLEGALINPUT);
}

}  // namespace

}  // namespace raster_test
