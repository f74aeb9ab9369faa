// The fill rule and the tiles, exactly: meshes of shared edges over many tiles, set up in many
// runs of triangles by several workers, counted pixel by pixel.
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kWidth = 200, kHeight = 136;  // 7 x 5 tiles, the last ones partial

class Binning : public ::testing::TestWithParam<Workers> {};

// Additive blending of 1/255 per triangle: the red byte of a pixel counts its triangles. The
// mesh reaches past the bitmap; its cells are about 1.4 pixels, so that many triangles lie
// between pixel centres and cover none.
TEST_P(Binning, EveryPixelOfAJitteredMeshIsCoveredExactlyOnce) {
    WorkerSettings workers(GetParam());
    Session s(HostWarp3DInterface(), kWidth, kHeight);
    s.State(W3D_BLENDING, true);
    s.W3D().W3D_SetBlendMode(s.Context(), W3D_ONE, W3D_ONE);
    for (bool mixedWinding : {false, true}) {
        const W3D_Color black{0, 0, 0, 1};
        s.W3D().W3D_ClearBuffers(s.Context(), &black, nullptr, nullptr);
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        JitteredMesh(-3.3f, -2.7f, kWidth + 4.1f, kHeight + 3.9f, 147, 101, mixedWinding ? 7 : 3, mixedWinding,
                     vertices, indices);
        for (Vertex& v : vertices) v.r = v.g = v.b = 1.0f / 255;
        s.Draw(vertices, indices);  // about 30,000 triangles: dozens of runs
        const Image& picture = s.Picture();
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(picture.pixels[y * kWidth + x] >> 16 & 255, 1u)
                    << x << "," << y << (mixedWinding ? " (mixed winding)" : "");
    }
}

// Four meshes, each covering every pixel once, in one draw and then in four: whatever worker
// set up which run, each tile must take the triangles in submission order, so that the last
// mesh is all that shows.
TEST_P(Binning, EachTileTakesItsTrianglesInSubmissionOrder) {
    WorkerSettings workers(GetParam());
    Session s(HostWarp3DInterface(), kWidth, kHeight);
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint32_t>> layers(4);
    for (uint32_t n = 0; n < layers.size(); ++n) {
        size_t from = vertices.size();
        JitteredMesh(-2.1f, -1.9f, kWidth + 2.3f, kHeight + 2.2f, 71, 47, 11 + n, true, vertices, layers[n]);
        for (size_t k = from; k < vertices.size(); ++k) {
            vertices[k].r = float(n + 1) / 8;
            vertices[k].g = float(4 - n) / 8;
        }
    }
    std::vector<uint32_t> all;
    for (const auto& layer : layers) all.insert(all.end(), layer.begin(), layer.end());
    s.Draw(vertices, all);
    const uint32_t last = s.Pixel(0, 0);
    EXPECT_EQ(last >> 16 & 255, 128u);  // the fourth mesh's red, 4/8
    for (uint32_t pixel : s.Picture().pixels) ASSERT_EQ(pixel, last);
    // Draw calls queue one behind the other: the same holds across them.
    const W3D_Color black{0, 0, 0, 1};
    s.W3D().W3D_ClearBuffers(s.Context(), &black, nullptr, nullptr);
    for (const auto& layer : layers) s.Draw(vertices, layer);
    for (uint32_t pixel : s.Picture().pixels) ASSERT_EQ(pixel, last);
}

// Many small blended draws in a row, each over a few tiles somewhere, with clears between some:
// they queue up while the first ones are shaded, and a draw's tiles may start once the draw
// before has landed in them. Blending keeps the order visible: the picture is the one thread's,
// exactly.
TEST_P(Binning, ManyBlendedDrawsInARowGiveTheOneThreadPicture) {
    auto draw = [](const Workers& workers) {
        WorkerSettings settings(workers);
        Session s(HostWarp3DInterface(), kWidth, kHeight);
        s.State(W3D_BLENDING, true);
        s.W3D().W3D_SetBlendMode(s.Context(), W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA);
        uint32_t state = 2463534242u;
        auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
        for (uint32_t n = 0; n < 400; ++n) {
            if (n % 97 == 96) {
                const W3D_Color grey{0.25f, 0.5f, 0.75f, 1};
                s.W3D().W3D_ClearBuffers(s.Context(), &grey, nullptr, nullptr);
            }
            const float x = float(next() % (kWidth - 40)) - 8, y = float(next() % (kHeight - 40)) - 8;
            std::vector<Vertex> vertices;
            std::vector<uint32_t> indices;
            JitteredMesh(x, y, x + 40 + float(next() % 40), y + 40 + float(next() % 30), 2, 2, n, n % 2 == 1, vertices,
                         indices);
            for (Vertex& v : vertices) {
                v.r = float(next() % 256) / 255;
                v.g = float(next() % 256) / 255;
                v.b = float(n % 32) / 31;
                v.a = 0.25f + float(next() % 5) / 8;
            }
            s.Draw(vertices, indices);
        }
        return s.Picture();
    };
    const Image reference = draw({1, false});
    const Image picture = draw(GetParam());
    ASSERT_EQ(picture.pixels.size(), reference.pixels.size());
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        ASSERT_EQ(picture.pixels[i], reference.pixels[i]) << i % kWidth << "," << i / kWidth;
}

INSTANTIATE_TEST_SUITE_P(Workers, Binning, ::testing::ValuesIn(WorkerCases()));

}  // namespace

}  // namespace raster_test
