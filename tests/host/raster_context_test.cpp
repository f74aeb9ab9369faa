// Contexts, states, vertex arrays and draw calls: what is accepted, what refused, and what the
// shading states change.
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "host/raster/settings.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

// A tag list without a bitmap gives no context and an error code. The last call passes null for
// both the error and the tags, so creation must also fail cleanly when there is nowhere to put the
// code.
TEST(RasterContext, NeedsABitmap) {
    Warp3DIFace* w3d = HostWarp3DInterface();
    uint32_t error = 0;
    const TagItem none[] = {{W3D_CC_YOFFSET, 0}, {TAG_DONE, 0}};
    EXPECT_EQ(w3d->W3D_CreateContextTags(&error, none), nullptr);
    EXPECT_EQ(int32_t(error), W3D_ILLEGALINPUT);
    EXPECT_EQ(w3d->W3D_CreateContextTags(nullptr, nullptr), nullptr);
}

TEST(RasterContext, TakesTheEnginesStatesAndRefusesOthers) {
    Session s(HostWarp3DInterface(), 4, 4);
    W3D_Context* c = s.Context();
    Warp3DIFace& w3d = s.W3D();
    for (uint32_t state : {W3D_AUTOTEXMANAGEMENT, W3D_FOGGING, W3D_DITHERING, W3D_STATE_EXTRA_A, W3D_STATE_EXTRA_B,
                           W3D_STATE_EXTRA_C})
        EXPECT_EQ(w3d.W3D_SetState(c, state, W3D_ENABLE), W3D_SUCCESS) << state;
    // Each refusal has a single cause: a known state with an action that is neither enable nor
    // disable, an unknown state bit, and two known states joined in one call.
    EXPECT_EQ(w3d.W3D_SetState(c, W3D_ZBUFFER, 3), W3D_ILLEGALINPUT);
    EXPECT_EQ(w3d.W3D_SetState(c, 0x40, W3D_ENABLE), W3D_ILLEGALINPUT);
    EXPECT_EQ(w3d.W3D_SetState(c, W3D_ZBUFFER | W3D_BLENDING, W3D_ENABLE), W3D_ILLEGALINPUT);
    EXPECT_EQ(w3d.W3D_SetFrontFace(c, W3D_CCW), W3D_SUCCESS);
    EXPECT_EQ(w3d.W3D_SetFrontFace(c, 2), W3D_ILLEGALINPUT);
    for (uint32_t hint = W3D_HINT_FIRST; hint <= W3D_HINT_LAST; ++hint)
        EXPECT_EQ(w3d.W3D_Hint(c, hint, W3D_H_NICEST), uint32_t(W3D_SUCCESS));
    EXPECT_EQ(w3d.W3D_LockHardware(c), W3D_SUCCESS);
    w3d.W3D_UnLockHardware(c);
    EXPECT_EQ(w3d.W3D_WaitIdle(c), W3D_SUCCESS);
}

// The order matters: both refused arrays come first, so the draw after them also shows that a
// refused array is not kept. Only then is a valid array set, which leaves the primitive or the
// index type as the reason for the later refusals.
TEST(RasterContext, RefusesOtherVertexFormatsAndPrimitives) {
    Session s(HostWarp3DInterface(), 4, 4);
    DrawVertex records[3] = {};
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_EQ(s.W3D().W3D_InterleavedArray(s.Context(), records, W3D_DRAWVERTEX_BYTES, 0x6a, W3D_ARRAYFLAG_DEFAULT),
              W3D_ILLEGALINPUT);
    EXPECT_EQ(
        s.W3D().W3D_InterleavedArray(s.Context(), records, W3D_DRAWVERTEX_BYTES - 8, W3D_VERTEXFORMAT_DRAWVERTEX, 1),
        W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_DrawElements(s.Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 3, indices),
              W3D_ILLEGALINPUT);  // no array yet
    // ASSERT, because without an accepted array the two refusals below would pass for the wrong
    // reason.
    ASSERT_EQ(s.W3D().W3D_InterleavedArray(s.Context(), records, W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX, 1),
              W3D_SUCCESS);
    EXPECT_EQ(s.W3D().W3D_DrawElements(s.Context(), 1, W3D_INDEX_ULONG, 3, indices), W3D_ILLEGALINPUT);
    EXPECT_EQ(s.W3D().W3D_DrawElements(s.Context(), W3D_PRIMITIVE_TRIANGLES, 3, 3, indices), W3D_ILLEGALINPUT);
    // A count of zero is a successful draw of nothing, even with a null index pointer.
    EXPECT_EQ(s.W3D().W3D_DrawElements(s.Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 0, nullptr), W3D_SUCCESS);
}

// The quad fills the upper half of the bitmap, so a pixel in row 2 must be white and one in row 6
// must keep the opaque black background.
TEST(RasterDraw, SixteenBitIndicesDrawTheSame) {
    Session s(HostWarp3DInterface(), 8, 8);
    std::vector<DrawVertex> records = Records(Quad(0, 0, 8, 4, 0.5f));
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    s.W3D().W3D_InterleavedArray(s.Context(), records.data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX, 1);
    ASSERT_EQ(s.W3D().W3D_DrawElements(s.Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_UWORD, 6, indices), W3D_SUCCESS);
    EXPECT_EQ(s.Pixel(3, 2), 0xffffffffu);
    EXPECT_EQ(s.Pixel(3, 6), 0xff000000u);
}

// A triangle whose vertices are red, green and blue.
std::vector<Vertex> Rainbow() {
    // Vertices start out white; clearing two channels of each leaves one primary colour. The
    // triangle fills the upper left half of a 16x16 bitmap.
    Vertex a{0, 0, 0.5f}, b{16, 0, 0.5f}, c{0, 16, 0.5f};
    a.g = a.b = 0, b.r = b.b = 0, c.r = c.g = 0;
    return {a, b, c};
}

TEST(RasterDraw, WithoutGouraudEveryPixelTakesTheFirstVertexsColour) {
    Session s(HostWarp3DInterface(), 16, 16);
    s.State(W3D_GOURAUD, false);
    s.Draw(Rainbow());
    // The three pixels lie towards the red, green and blue corners in turn, where interpolated
    // colours would differ most.
    EXPECT_EQ(s.Pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(s.Pixel(10, 2), 0xffff0000u);
    EXPECT_EQ(s.Pixel(2, 10), 0xffff0000u);
}

// Pixel centres are at half coordinates, so (8, 0) is sampled at (8.5, 0.5): green weighs 8.5 / 16
// and blue 0.5 / 16. Red should come out near 185 with perspective and near 112 without.
TEST(RasterDraw, PerspectiveWeightsTheColoursUnlessSwitchedOff) {
    // Pixel (8, 0) has screen weights 0.4375, 0.53125, 0.03125 for the red, green and blue
    // vertices; the green one is far (w 0.25), so with perspective red gets 0.4375 / 0.6016.
    for (bool perspective : {true, false}) {
        Session s(HostWarp3DInterface(), 16, 16);
        s.State(W3D_PERSPECTIVE, perspective);
        std::vector<Vertex> t = Rainbow();
        t[1].w = 0.25f;
        s.Draw(t);
        // Each screen weight is multiplied by its vertex's w, and dividing by the sum below brings
        // the total back to 1. With perspective off, w drops out and the sum is already 1.
        double weights[3] = {0.4375, 0.53125 * (perspective ? 0.25 : 1.0), 0.03125};
        double red = weights[0] / (weights[0] + weights[1] + weights[2]);
        EXPECT_NEAR(double(s.Pixel(8, 0) >> 16 & 255), red * 255, 1.0) << (perspective ? "perspective" : "affine");
    }
}

TEST(RasterDraw, DitheringOnlyTouchesBitmapsUnder24Bits) {
    for (uint32_t depth : {16u, 32u}) {
        Session s(HostWarp3DInterface(), 8, 8);
        // Changes just the depth the driver is told; pixels are still read back as 32-bit values.
        s.Bitmap().Depth = depth;
        s.State(W3D_DITHERING, true);
        std::vector<Vertex> quad = Quad(0, 0, 8, 8, 0.5f);
        // 0.51 falls between two 5-bit levels (0.51 * 31 = 15.8), so dithering has to mix them. At
        // 8 bits it is 130.05, which must come out as 130 everywhere.
        for (Vertex& v : quad) v.r = v.g = v.b = 0.51f;
        s.Draw(quad);
        std::set<uint32_t> reds;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) reds.insert(s.Pixel(x, y) >> 16 & 255);
        if (depth == 16) {
            EXPECT_EQ(reds.size(), 2u);  // two neighbouring 5-bit levels, in a pattern
            // A 5-bit level widened to 8 bits repeats its top three bits at the bottom. Level 15
            // becomes 01111011, or 123, whose low and high three bits are both 3.
            for (uint32_t red : reds) EXPECT_EQ(red & 7, red >> 5) << red;
        } else {
            EXPECT_EQ(reds, std::set<uint32_t>{130});
        }
    }
}

// The picture does not depend on the number of threads.
TEST(RasterThreads, EveryThreadCountDrawsTheSamePicture) {
    std::vector<Image> pictures;
    for (const char* threads : {"1", "3", "16"}) {
        // Set before the session exists, so that the context and its draws all run under this
        // count. The count is capped at the cores allowed, so a small machine may run fewer
        // threads than asked for.
        setenv("QUORVEX_RASTER_THREADS", threads, 1);
        Session s(HostWarp3DInterface(), 64, 64);
        Scenes()[0].draw(s);
        Scenes()[4].draw(s);
        pictures.push_back(s.Picture());
    }
    // Later tests in this process must not inherit the last count.
    unsetenv("QUORVEX_RASTER_THREADS");
    EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
    EXPECT_EQ(pictures[0].pixels, pictures[2].pixels);
}

// Threads beyond the cores the process may run on (taskset, a cpuset) only wait for one
// another: however many are asked for, no more are started.
TEST(RasterThreads, NoMoreThanTheCoresTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned allowed = static_cast<unsigned>(CPU_COUNT(&all));
    {
        // The inner block limits the setting's lifetime to this one check.
        Setting threads("QUORVEX_RASTER_THREADS", "2");
        EXPECT_EQ(host::raster::ThreadCountSetting(), std::min(2u, allowed));
    }
    // Takes the first core the process is allowed, since core 0 may be outside the mask and
    // pinning to it would then fail.
    int cpu = -1;
    for (int n = 0; n < CPU_SETSIZE && cpu < 0; ++n)
        if (CPU_ISSET(n, &all)) cpu = n;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Both results are collected while pinned to one core and checked after the full mask is back,
    // so that the tests that follow do not stay confined to that core.
    unsigned asked = 0, unset = 0;
    {
        Setting threads("QUORVEX_RASTER_THREADS", "16");
        asked = host::raster::ThreadCountSetting();
    }
    unset = host::raster::ThreadCountSetting();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(unset, 1u);
}

}  // namespace

}  // namespace raster_test
