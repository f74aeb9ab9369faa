// The reference scenes drawn by llvmpipe through OpenGL must look like ours. Without any EGL
// display the comparison is skipped with a message; a display without a usable llvmpipe fails.
#include "host/image/image_compare.h"
#include "raster_scene.h"

namespace raster_test {

namespace {

class RasterAgainstLlvmpipe : public ::testing::TestWithParam<Scene> {};

TEST_P(RasterAgainstLlvmpipe, LooksLikeLlvmpipe) {
    host::raster::GlStatus status;
    std::string reason;
    Warp3DIFace* peer = host::raster::LlvmpipeWarp3DInterface(&status, &reason);
    if (status == host::raster::GlStatus::NoDisplay) GTEST_SKIP() << "no EGL display for llvmpipe: " << reason;
    ASSERT_NE(peer, nullptr) << "llvmpipe is not usable: " << reason;
    const Scene& scene = GetParam();
    Session ours(HostWarp3DInterface(), scene.width, scene.height);
    Session theirs(peer, scene.width, scene.height, true);
    ASSERT_NE(ours.Context(), nullptr);
    ASSERT_NE(theirs.Context(), nullptr);
    scene.draw(ours);
    scene.draw(theirs);
    double psnr = host::Psnr(ours.Picture(), theirs.Picture());
    std::string stem = std::string(QUORVEX_BINARY_DIR) + "/" + scene.name;
    if (psnr < scene.peerPsnr) {  // both pictures, to look at
        host::WritePng(stem + "-ours.png", ours.Picture(), nullptr);
        host::WritePng(stem + "-llvmpipe.png", theirs.Picture(), nullptr);
    }
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GE(psnr, scene.peerPsnr) << "pictures in " << stem << "-ours.png and -llvmpipe.png";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterAgainstLlvmpipe, ::testing::ValuesIn(Scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace raster_test
