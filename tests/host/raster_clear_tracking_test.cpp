// A clear skips the parts of the bitmap that still hold its colour; the pictures must be the
// ones full clears give.
#include "host/w3d/bitmap_sync.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kWidth = 150, kHeight = 100;

// Frames of clears (two colours, whole or scissored, two y offsets) and scattered triangles,
// drawn twice: once as they come, once forgetting the content before every clear, which makes
// each clear a full one. Every frame's picture must be the same.
class ClearTracking : public ::testing::TestWithParam<Workers> {};

TEST_P(ClearTracking, ClearsGiveThePicturesOfFullClears) {
    WorkerSettings workers(GetParam());
    Session tracked(HostWarp3DInterface(), kWidth, kHeight), full(HostWarp3DInterface(), kWidth, kHeight);
    const W3D_Color colours[2] = {{0.5f, 0.5f, 0.55f, 0.0f}, {0.1f, 0.2f, 0.3f, 1.0f}};
    uint32_t state = 99;
    auto next = [&](uint32_t range) { return ((state = state * 1664525u + 1013904223u) >> 8 & 0xffff) % range; };
    for (int frame = 0; frame < 12; ++frame) {
        const W3D_Color& colour = colours[frame % 5 == 4];
        bool scissored = frame % 4 == 1;
        int32_t yOffset = frame >= 8 ? 3 : 0;
        W3D_Scissor scissor{int32_t(next(60)), int32_t(next(40)), 70, 50};
        std::vector<Vertex> triangles;
        for (int n = 0; n < 6; ++n) {
            float x = float(next(kWidth)), y = float(next(kHeight)), size = 4.0f + float(next(30));
            Vertex a{x, y, 0.5f, 0.9f, 0.1f * n, 0.2f}, b{x, y + size, 0.5f, 0.3f, 0.8f, 0.1f}, c{x + size, y, 0.5f};
            triangles.insert(triangles.end(), {a, b, c});
        }
        for (Session* s : {&tracked, &full}) {
            Warp3DIFace& w3d = s->W3D();
            w3d.W3D_SetDrawRegion(s->Context(), &s->Bitmap(), yOffset, scissored ? &scissor : nullptr);
            if (s == &full) {
                host::w3d::FinishWritesTo(&s->Bitmap());
                host::w3d::ForgetContentOf(&s->Bitmap());
            }
            w3d.W3D_ClearBuffers(s->Context(), &colour, nullptr, nullptr);
            if (frame % 3 != 2) s->Draw(triangles);  // some frames draw nothing
        }
        ASSERT_EQ(tracked.Picture().pixels, full.Picture().pixels) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ClearTracking, ::testing::ValuesIn(WorkerCases()));

// Whoever writes the bitmap outside the rasterizer says so; the next clear then covers it all.
TEST(ClearForgetting, ForgettingTheContentMakesTheNextClearWhole) {
    Session s(HostWarp3DInterface(), kWidth, kHeight);
    const W3D_Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    s.W3D().W3D_ClearBuffers(s.Context(), &grey, nullptr, nullptr);
    host::w3d::FinishWritesTo(&s.Bitmap());
    s.Bitmap().Pixels[kWidth * 50 + 75] = 0xff123456u;  // a blit, say
    host::w3d::ForgetContentOf(&s.Bitmap());
    s.W3D().W3D_ClearBuffers(s.Context(), &grey, nullptr, nullptr);
    EXPECT_EQ(s.Pixel(75, 50), 0xff808080u);
}

}  // namespace

}  // namespace raster_test
