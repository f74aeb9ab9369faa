// Pictures made ready for the engine: their sizes, and normal maps from heights in the
// engine's frame (red along u, green along v, which runs up the picture).
#include <gtest/gtest.h>

#include "tools/import/texture_bake.h"

namespace {

Image filled(int w, int h, uint8_t (*grey)(int x, int y)) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) image.at(x, y)[c] = grey(x, y);
    return image;
}

// Halfway between two powers goes down.
TEST(FitToPowersOfTwo, EachSideTakesTheNearestPowerUpToTheLargest) {
    const struct {
        int width, height, largest, wantWidth, wantHeight;
    } cases[] = {{24, 40, 4096, 16, 32},       {1, 3, 4096, 1, 2},     {1, 5, 4096, 1, 4},
                 {5000, 100, 4096, 4096, 128}, {256, 256, 64, 64, 64}, {200, 211, 4096, 256, 256}};
    for (const auto& c : cases) {
        const Image fitted = FitToPowersOfTwo(Image(c.width, c.height), c.largest, true);
        EXPECT_EQ(fitted.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.height, c.wantHeight) << c.width << "x" << c.height;
    }
}

TEST(NormalsFromHeights, SlopesTiltTheNormalsDownhill) {
    // Rising to the right: the normal leans against u (red below the middle), and the other way.
    const Image right = NormalsFromHeights(filled(16, 16, [](int x, int) { return uint8_t(x * 8); }));
    EXPECT_LT(right.at(8, 8)[0], 127);
    EXPECT_NEAR(right.at(8, 8)[1], 128, 1);
    const Image left = NormalsFromHeights(filled(16, 16, [](int x, int) { return uint8_t(255 - x * 8); }));
    EXPECT_GT(left.at(8, 8)[0], 129);
    // Rising up the picture (rows grow downward): the normal leans against v.
    const Image up = NormalsFromHeights(filled(16, 16, [](int, int y) { return uint8_t(255 - y * 8); }));
    EXPECT_NEAR(up.at(8, 8)[0], 128, 1);
    EXPECT_LT(up.at(8, 8)[1], 127);
    // Level ground points straight out.
    const Image level = NormalsFromHeights(filled(8, 8, [](int, int) { return uint8_t(90); }));
    EXPECT_EQ(level.at(3, 3)[0], 128);
    EXPECT_EQ(level.at(3, 3)[1], 128);
    EXPECT_EQ(level.at(3, 3)[2], 255);
}

TEST(LooksLikeNormalMap, TellsNormalMapsFromHeightMaps) {
    EXPECT_TRUE(LooksLikeNormalMap(FlatNormals()));
    EXPECT_TRUE(LooksLikeNormalMap(NormalsFromHeights(filled(16, 16, [](int x, int y) { return uint8_t(x * y); }))));
    EXPECT_FALSE(LooksLikeNormalMap(filled(16, 16, [](int x, int y) { return uint8_t(x * 16 + y); })));
    EXPECT_FALSE(LooksLikeNormalMap(PlainColour({0.9f, 0.5f, 0.2f})));
}

}  // namespace
