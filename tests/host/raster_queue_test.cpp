// Draws and clears land after their calls return, in order: what the caller may change
// meanwhile, and the waits that see them landed.
#include <algorithm>
#include <atomic>
#include <thread>

#include "host/image/bitmap_image.h"
#include "host/raster/renderer_registry.h"
#include "host/w3d/bitmap_sync.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kSize = 48;

uint32_t Red(uint32_t pixel) { return pixel >> 16 & 255; }

// One thread: nothing is drawn before something waits, so every draw is still queued when the
// test changes what it was given. Several: the workers race the test.
class Queue : public ::testing::TestWithParam<Workers> {
protected:
    Queue() : workers_(GetParam()), session_(HostWarp3DInterface(), kSize, kSize) {}
    W3D_Context* Context() { return session_.Context(); }
    Warp3DIFace& W3D() { return session_.W3D(); }

    WorkerSettings workers_;
    Session session_;
};

TEST_P(Queue, ADrawKeepsTheVerticesAndIndicesItWasGiven) {
    std::vector<DrawVertex> records = Records(Quad(0, 0, kSize, kSize, 0.5f));
    for (DrawVertex& r : records) r.color0[0] = 1.0f;  // red
    std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5};
    W3D().W3D_InterleavedArray(Context(), records.data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX,
                               W3D_ARRAYFLAG_DEFAULT);
    W3D().W3D_DrawElements(Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 6, indices.data());
    // The engine refills its buffers for the next batch at once.
    for (DrawVertex& r : records) {
        r.x = r.y = 1.0f;  // every corner on one spot
        r.color0[0] = 0.0f;
    }
    indices.assign(indices.size(), 0);
    records.assign(records.size(), DrawVertex{});
    const Image& picture = session_.Picture();
    for (uint32_t pixel : picture.pixels) ASSERT_EQ(Red(pixel), 255u);
}

// Tens of thousands of corners, taken in piece by piece by whoever is free: 16-bit indices, and
// 32-bit ones so far apart that each corner is fetched on its own.
TEST_P(Queue, ALargeDrawKeepsItsIndicesOfEitherSizeNearOrFarApart) {
    std::vector<Vertex> mesh;
    std::vector<uint32_t> meshIndices;
    JitteredMesh(-1.5f, -1.5f, kSize + 1.5f, kSize + 1.5f, 60, 60, 5, false, mesh, meshIndices);  // 7,200 triangles
    for (Vertex& v : mesh) v.g = v.b = 0;  // red
    const uint32_t far = 70000;
    for (bool farApart : {false, true}) {
        const W3D_Color black{0, 0, 0, 1};
        W3D().W3D_ClearBuffers(Context(), &black, nullptr, nullptr);
        std::vector<DrawVertex> records = Records(mesh);
        std::vector<uint16_t> words(meshIndices.begin(), meshIndices.end());
        std::vector<uint32_t> longs = meshIndices;
        if (farApart) {
            // Every other triangle reads a copy of the mesh far behind the first.
            records.resize(far + mesh.size());
            std::copy(records.begin(), records.begin() + mesh.size(), records.begin() + far);
            for (size_t n = 0; n < longs.size(); ++n)
                if (n / 3 % 2 == 1) longs[n] += far;
        }
        W3D().W3D_InterleavedArray(Context(), records.data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX,
                                   W3D_ARRAYFLAG_DEFAULT);
        const uint32_t count = static_cast<uint32_t>(meshIndices.size());
        if (farApart)
            W3D().W3D_DrawElements(Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, count, longs.data());
        else
            W3D().W3D_DrawElements(Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_UWORD, count, words.data());
        records.assign(records.size(), DrawVertex{});
        words.assign(words.size(), 0);
        longs.assign(longs.size(), 0);
        const Image& picture = session_.Picture();
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            ASSERT_EQ(picture.pixels[i], 0xffff0000u) << i % kSize << "," << i / kSize << (farApart ? " far apart" : "");
    }
}

TEST_P(Queue, FinishWritesToLandsDrawsAndClearsOfThatBitmap) {
    const W3D_Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    W3D().W3D_ClearBuffers(Context(), &grey, nullptr, nullptr);
    host::w3d::FinishWritesTo(&session_.Bitmap());  // a clear with no draw behind it
    const uint32_t* pixels = session_.Bitmap().Pixels;
    EXPECT_EQ(pixels[0], 0xff808080u);
    std::vector<Vertex> quad = Quad(0, 0, kSize / 2, kSize, 0.5f);
    for (Vertex& v : quad) v.g = v.b = 0;
    session_.Draw(quad);
    // Presenting, capturing and blitting happen on other threads.
    std::thread reader([&] { host::w3d::FinishWritesTo(&session_.Bitmap()); });
    reader.join();
    EXPECT_EQ(pixels[kSize / 4], 0xffff0000u);
    EXPECT_EQ(pixels[3 * kSize / 4], 0xff808080u);
    // A bitmap the rasterizer never drew into has nothing to wait for.
    uint32_t other[4] = {};
    BitMap untouched{2, 2, 8, 32, other};
    host::w3d::FinishWritesTo(&untouched);
    host::w3d::FinishWritesTo(nullptr);
}

// Colour and depth clears, draws and a draw region change, queued with no wait between them:
// each pixel sees them in the order given.
TEST_P(Queue, DrawsAndClearsLandInTheOrderGiven) {
    session_.State(W3D_ZBUFFER, true);
    session_.State(W3D_ZBUFFERUPDATE, true);
    W3D().W3D_SetZCompareMode(Context(), W3D_Z_LEQUAL);
    const double far = 1.0;
    W3D().W3D_ClearZBuffer(Context(), &far);
    auto quad = [](float x0, float x1, float z, float red) {
        std::vector<Vertex> q = Quad(x0, 0, x1, kSize, z);
        for (Vertex& v : q) {
            v.r = red;
            v.g = v.b = 0;
        }
        return q;
    };
    session_.Draw(quad(0, kSize, 0.5f, 1.0f));            // everywhere, depth 0.5
    session_.Draw(quad(0, kSize / 2, 0.7f, 0.2f));        // hidden
    const double nearer = 0.6;
    W3D().W3D_ClearZBuffer(Context(), &nearer);           // now 0.6 everywhere
    session_.Draw(quad(kSize / 2, kSize, 0.55f, 0.4f));   // passes on the right
    const W3D_Color black{0, 0, 0, 1};
    W3D_Scissor top{0, 0, kSize, kSize / 2};
    W3D().W3D_SetDrawRegion(Context(), &session_.Bitmap(), 0, &top);
    W3D().W3D_ClearBuffers(Context(), &black, nullptr, nullptr);  // the top half only
    W3D().W3D_SetDrawRegion(Context(), &session_.Bitmap(), 0, nullptr);
    session_.Draw(quad(0, kSize / 4, 0.58f, 0.6f));       // passes on the far left
    EXPECT_EQ(Red(session_.Pixel(20, 40)), 255u);
    EXPECT_EQ(Red(session_.Pixel(40, 40)), 102u);
    EXPECT_EQ(Red(session_.Pixel(20, 10)), 0u);
    EXPECT_EQ(Red(session_.Pixel(40, 10)), 0u);
    EXPECT_EQ(Red(session_.Pixel(5, 10)), 153u);
    EXPECT_EQ(Red(session_.Pixel(5, 40)), 153u);
}

// The read-back of captures and the tools: whatever was queued before it is in the picture,
// opaque, and a rectangle partly off the bitmap is clipped to it.
TEST_P(Queue, APictureReadBackShowsEveryDrawQueuedBeforeIt) {
    const W3D_Color grey{0.5f, 0.5f, 0.5f, 0.0f};
    W3D().W3D_ClearBuffers(Context(), &grey, nullptr, nullptr);
    std::vector<Vertex> quad = Quad(0, 0, kSize / 2, kSize, 0.5f);
    for (Vertex& v : quad) v.g = v.b = 0;
    session_.Draw(quad);
    const Image whole = host::ImageOfBitmap(session_.Bitmap());
    ASSERT_EQ(whole.width, kSize);
    ASSERT_EQ(whole.pixels.size(), size_t(kSize) * kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(whole.pixels[y * kSize + x], x < kSize / 2 ? 0xffff0000u : 0xff808080u) << x << "," << y;
    const Image corner = host::ImageOfBitmap(session_.Bitmap(), -4, kSize - 8, 16, 16);
    EXPECT_EQ(corner.width, 12u);
    EXPECT_EQ(corner.height, 8u);
    EXPECT_EQ(host::ImageOfBitmap(session_.Bitmap(), kSize, 0, 4, 4).pixels.size(), 0u);
}

// Another thread publishes a depth clear that waits for a draw, just as the drawing thread
// refills, for its next draw, the data of the draw the clear comes after: deciding whether the
// clear may follow that draw tile by tile must not read what is being refilled (ThreadSanitizer
// sees it; the long draw widens the window).
TEST_P(Queue, PublishingWhileADrawRefillsTheDataOfTheOneBeforeReadsNoneOfIt) {
    std::vector<Vertex> quad = Quad(0, 0, kSize, kSize, 0.5f);
    std::vector<DrawVertex> small = Records(quad);
    std::vector<uint32_t> smallIndices = {0, 1, 2, 3, 4, 5};
    std::vector<DrawVertex> nothing(1);  // every corner on one spot
    std::vector<uint32_t> manyIndices(3 * 20000, 0);
    std::atomic<int> step{0};
    std::thread other([&] {
        for (int round = 0; round < 100; ++round) {
            while (step.load() != 1) std::this_thread::yield();
            host::raster::FinishAll();
            step.store(2);
        }
    });
    const double far = 1.0;
    for (int round = 0; round < 100; ++round) {
        W3D().W3D_InterleavedArray(Context(), small.data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX,
                                   W3D_ARRAYFLAG_DEFAULT);
        W3D().W3D_DrawElements(Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 6, smallIndices.data());
        W3D().W3D_ClearZBuffer(Context(), &far);        // waits for the next draw
        host::w3d::FinishWritesTo(&session_.Bitmap());  // the small draw through its fence
        step.store(1);
        W3D().W3D_InterleavedArray(Context(), nothing.data(), W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX,
                                   W3D_ARRAYFLAG_DEFAULT);
        W3D().W3D_DrawElements(Context(), W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, uint32_t(manyIndices.size()),
                               manyIndices.data());
        while (step.load() != 2) std::this_thread::yield();
        step.store(0);
    }
    other.join();
    EXPECT_EQ(session_.Picture().pixels[0], 0xffffffffu);
}

INSTANTIATE_TEST_SUITE_P(Workers, Queue, ::testing::ValuesIn(WorkerCases()));

}  // namespace

}  // namespace raster_test
