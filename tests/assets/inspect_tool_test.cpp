// quorvex-inspect as a user runs it: what it prints and its exit status.
#include <filesystem>

#include "host/image/png_file.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/tool_run.h"

namespace {

using ::testing::HasSubstr;

class InspectToolTest : public ToolTest {
protected:
    InspectToolTest() : ToolTest("quorvex-inspect") {}
};

TEST_F(InspectToolTest, DescribesAModelItsMaterialsAndTextures) {
    files_.write("t.dds", dxt1File(4, 4, 3));
    files_.write("m.mtl", "newmtl skin\nmap_Kd t.dds\n");
    const std::string model = files_.write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 2 0 0\nv 0 1 0\nusemtl skin\nf 1 2 3\n");
    const ToolRun run = runTool("model " + model);
    EXPECT_EQ(run.status, 0);
    // The load time printed after these words varies from run to run, so the output is matched in
    // pieces and not as a whole.
    EXPECT_THAT(run.out, HasSubstr("1 subs, loaded in"));
    EXPECT_THAT(run.out, HasSubstr("sub 0: material 0, 3 vertices, 1 triangles, box x 0..2 y 0..1 z 0..0\n"));
    EXPECT_THAT(run.out, HasSubstr("material 0 \"skin\": diffuse 0 (" + files_.path() +
                                   "/t.dds, 4x4 DXT1, 3 levels), normal none"));
    // The leading newline makes the totals a line of their own, and EndsWith makes it the last one
    // printed.
    EXPECT_THAT(run.out,
                ::testing::EndsWith("\ntotal: 1 subs, 1 triangles, 3 vertices, 1 materials, 1 textures (4x4)\n"));
}

TEST_F(InspectToolTest, AModelOfAnotherFormatPointsAtTheImporter) {
    const std::string model = files_.write("spider.fbx", "Kaydara FBX Binary  ");
    const ToolRun run = runTool("model " + model);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvex-inspect: " + model + " is not a Wavefront OBJ: quorvex-import makes one of it\n");
    // A file with the right extension but no geometry exits with the same status.
    EXPECT_EQ(runTool("model " + files_.write("empty.obj", "# nothing\n")).status, 1);
}

TEST_F(InspectToolTest, ARefusedModelExitsOneAfterTheEngineLines) {
    const ToolRun run = runTool("model " + files_.path() + "/none.obj");
    EXPECT_EQ(run.status, 1);
    // The engine's lines are expected on standard output, not on the error stream.
    EXPECT_EQ(run.out, "can't fopen\nça chie sur le mesh\n");
}

TEST_F(InspectToolTest, WritesLevelZeroAsTheEngineDecodesIt) {
    // The colours are little-endian 5-6-5: 0xF800 is red, 0x001F blue. An index byte of 0xE4 is 11
    // 10 01 00 with the lowest pair first, so each row reads 0, 1, 2, 3 and starts with one pure
    // red and one pure blue pixel.
    const std::string block = {'\x00', '\xF8', '\x1F', '\x00', '\xE4', '\xE4', '\xE4', '\xE4'};
    const std::string texture = files_.write("t.dds", ddsFile(4, 4, 1, block));
    const std::string png = files_.path() + "/t.png";
    const ToolRun run = runTool("texture " + texture + " --png " + png);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("t.dds, 4x4 DXT1, 1 levels)"));
    host::Image image;
    std::string reason;
    ASSERT_TRUE(host::ReadPng(png, image, &reason)) << reason;
    ASSERT_EQ(image.width, 4u);
    EXPECT_EQ(image.pixels[0], 0xffff0000u);  // red
    EXPECT_EQ(image.pixels[1], 0xff0000ffu);  // blue
}

TEST_F(InspectToolTest, ABadTextureOrUsageFails) {
    EXPECT_EQ(runTool("texture " + files_.write("bad.dds", "nothing")).status, 1);
    // Status 2 is for a wrong command line, here a missing path and then an unknown command;
    // status 1 is for a file that was refused.
    EXPECT_EQ(runTool("texture").status, 2);
    EXPECT_EQ(runTool("picture x").status, 2);
}

}  // namespace
