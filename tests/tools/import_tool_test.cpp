// quorvex-import as a user runs it: its exit status and what it says on refused input.
#include <filesystem>

#include "tests/support/tool_run.h"
#include "tests/tools/import_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ImportToolTest : public ToolTest {
protected:
    ImportToolTest() : ToolTest("quorvex-import") {}
};

TEST_F(ImportToolTest, RefusesWhatItCannotReadInOneLineAndWritesNothing) {
    const std::string cases[] = {
        files_.path() + "/none.obj",
        files_.write("words.obj", "not a model at all\n"),
        files_.write("lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n"),
        files_.path(),
    };
    for (const std::string& input : cases) {
        const ToolRun result = runTool(input + " " + files_.path() + "/out");
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_EQ(result.out, "") << input;
        EXPECT_THAT(result.err, StartsWith("quorvex-import: " + input + ": ")) << input;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(files_.path() + "/out")) << input;
    }
}

TEST_F(ImportToolTest, SaysWhatItMadeAndWhatItLeftOut) {
    const std::string model = files_.write("m.obj",
                                           "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                           "usemtl a\nf 1 2 3\nf 1 2 4\nl 1 4\n");
    files_.write("m.mtl", "newmtl a\nmap_Ks shiny.png\nmap_Kd gone.png\n");
    const ToolRun result = runTool(model + " " + files_.path() + "/out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("quorvex-import: wrote " + files_.path() + "/out/m.obj: 2 triangles, "));
    EXPECT_THAT(result.out, HasSubstr("left out: line segments (1); specular maps (1)\n"));
    EXPECT_THAT(result.out, HasSubstr("not found: gone.png\n"));
}

TEST_F(ImportToolTest, UsageMistakesExitTwo) {
    for (const char* arguments :
         {"", "one", "a b c", "a b --largest-texture 100", "a b --shiny", "a b --memory-limit 10", "a b --time-limit 0",
          "a b --time-limit 1s", "a b --file-limit", "a b --file-limit 99999999999999999999"})
        EXPECT_EQ(runTool(arguments).status, 2) << arguments;
}

}  // namespace
