// The OpenGL driver keeps what it draws until someone reads the bitmap: whoever reads it then
// sees every draw, and what others wrote into the bitmap in between is drawn over, not lost.
#include "host/w3d/bitmap_sync.h"
#include "host/w3d/interfaces.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kSide = 32;
constexpr uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00;

Warp3DIFace* Gl() {
    std::string reason;
    return host::w3d::GlWarp3DInterface(&reason);
}

// Columns x0..x1-1 of every row, in one colour.
void Band(Session& s, float x0, float x1, uint32_t argb) {
    auto channel = [argb](int shift) { return float(argb >> shift & 255) / 255.0f; };
    Vertex v{0, 0, 0.5f, channel(16), channel(8), channel(0), channel(24)};
    std::vector<Vertex> corners(4, v);
    corners[0].x = x0, corners[1].x = x1, corners[2].x = x1, corners[3].x = x0;
    corners[2].y = corners[3].y = float(kSide);
    s.Draw(corners, {0, 1, 2, 0, 2, 3});
}

// The colour of each band of 4 columns in row 8, read from the bitmap's memory as it is.
std::vector<uint32_t> Bands(const BitMap& bitmap) {
    std::vector<uint32_t> colours;
    for (uint32_t x = 2; x < bitmap.Width; x += 4) colours.push_back(bitmap.Pixels[8 * bitmap.BytesPerRow / 4 + x]);
    return colours;
}

void Fill(BitMap& bitmap, uint32_t x0, uint32_t x1, uint32_t argb) {
    for (uint32_t y = 0; y < bitmap.Height; ++y)
        for (uint32_t x = x0; x < x1; ++x) bitmap.Pixels[y * bitmap.BytesPerRow / 4 + x] = argb;
}

class GlDriverSync : public ::testing::Test {
protected:
    void SetUp() override {
        gl_ = Gl();
        if (gl_ == nullptr) GTEST_SKIP() << "no OpenGL context";
    }
    Warp3DIFace* gl_ = nullptr;
};

TEST_F(GlDriverSync, PixelsWrittenByOthersBetweenDrawsStay) {
    Session s(gl_, kSide, kSide);
    Band(s, 0, 8, kRed);
    host::w3d::FinishWritesTo(&s.Bitmap());
    EXPECT_EQ(Bands(s.Bitmap())[0], kRed);
    Fill(s.Bitmap(), 12, 20, kGreen);
    host::w3d::ForgetContentOf(&s.Bitmap());
    Band(s, 24, 32, kBlue);
    host::w3d::FinishWritesTo(&s.Bitmap());
    const std::vector<uint32_t> wanted = {kRed, kRed, kBlack, kGreen, kGreen, kBlack, kBlue, kBlue};
    EXPECT_EQ(Bands(s.Bitmap()), wanted);
}

TEST_F(GlDriverSync, EachBitmapGetsWhatWasDrawnIntoIt) {
    Session s(gl_, kSide, kSide);
    std::vector<uint32_t> pixels(kSide * kSide, kGreen);
    BitMap second{kSide, kSide, kSide * 4, 32, pixels.data()};
    Band(s, 0, 8, kRed);
    ASSERT_EQ(gl_->W3D_SetDrawRegion(s.Context(), &second, 0, nullptr), W3D_SUCCESS);
    Band(s, 24, 32, kBlue);
    ASSERT_EQ(gl_->W3D_SetDrawRegion(s.Context(), &s.Bitmap(), 0, nullptr), W3D_SUCCESS);
    Band(s, 16, 24, kBlue);
    host::w3d::FinishWritesTo(&second);
    host::w3d::FinishWritesTo(&s.Bitmap());
    EXPECT_EQ(Bands(s.Bitmap()), (std::vector<uint32_t>{kRed, kRed, kBlack, kBlack, kBlue, kBlue, kBlack, kBlack}));
    EXPECT_EQ(Bands(second), (std::vector<uint32_t>{kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue}));
    // Written while another bitmap is the draw region, then drawn into again.
    Fill(second, 0, 4, kRed);
    host::w3d::ForgetContentOf(&second);
    ASSERT_EQ(gl_->W3D_SetDrawRegion(s.Context(), &second, 0, nullptr), W3D_SUCCESS);
    Band(s, 8, 12, kRed);
    host::w3d::FinishWritesTo(&second);
    EXPECT_EQ(Bands(second), (std::vector<uint32_t>{kRed, kGreen, kRed, kGreen, kGreen, kGreen, kBlue, kBlue}));
}

TEST_F(GlDriverSync, ContextsDrawingIntoOneBitmapKeepEachOthersDraws) {
    Session a(gl_, kSide, kSide), b(gl_, kSide, kSide);
    ASSERT_EQ(gl_->W3D_SetDrawRegion(b.Context(), &a.Bitmap(), 0, nullptr), W3D_SUCCESS);
    Band(a, 0, 8, kRed);
    Band(b, 24, 32, kBlue);
    Band(a, 12, 16, kGreen);
    Band(b, 16, 20, kGreen);
    host::w3d::FinishWritesTo(&a.Bitmap());
    EXPECT_EQ(Bands(a.Bitmap()), (std::vector<uint32_t>{kRed, kRed, kBlack, kGreen, kGreen, kBlack, kBlue, kBlue}));
}

}  // namespace

}  // namespace raster_test
