// The reference scenes drawn by the OpenGL driver must look like the software rasterizer's
// (here it runs on Mesa's llvmpipe). Without any OpenGL context the comparison is skipped.
#include "host/image/image_compare.h"
#include "host/image/png_file.h"
#include "host/w3d/interfaces.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

class RasterAgainstGl : public ::testing::TestWithParam<Scene> {};

TEST_P(RasterAgainstGl, LooksLikeGl) {
    std::string reason;
    Warp3DIFace* gl = host::w3d::GlWarp3DInterface(&reason);
    if (gl == nullptr) GTEST_SKIP() << "no OpenGL context: " << reason;
    const Scene& scene = GetParam();
    Session ours(HostWarp3DInterface(), scene.width, scene.height);
    Session theirs(gl, scene.width, scene.height);
    ASSERT_NE(ours.Context(), nullptr);
    ASSERT_NE(theirs.Context(), nullptr);
    scene.draw(ours);
    scene.draw(theirs);
    double psnr = host::Psnr(ours.Picture(), theirs.Picture());
    std::string stem = std::string(QUORVEX_BINARY_DIR) + "/" + scene.name;
    if (psnr < scene.peerPsnr) {  // both pictures, to look at
        host::WritePng(stem + "-soft.png", ours.Picture(), nullptr);
        host::WritePng(stem + "-gl.png", theirs.Picture(), nullptr);
    }
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GE(psnr, scene.peerPsnr) << "on " << host::w3d::GlRenderer() << ", pictures in " << stem
                                    << "-soft.png and -gl.png";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterAgainstGl, ::testing::ValuesIn(Scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace raster_test
