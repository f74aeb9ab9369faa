// The programs' command lines as a user types them: --help and --version answered on standard
// output, and arguments they cannot honour refused in one line before any work.
#include <filesystem>

#include <gmock/gmock.h>

#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kPrograms[] = {"quorvex", "quorvex-data", "quorvex-import", "quorvex-view", "quorvex-inspect"};
// Four corners and four faces, a whole model, so that the refusals below come from the arguments
// and not from the input.
constexpr const char* kTetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n";

class CommandLineTest : public ToolTest {
protected:
    // run() builds each program's path itself, so the tool_ made from this name is not used by the
    // tests here.
    CommandLineTest() : ToolTest("quorvex") {}
    // A program of bin/ run in files_, with a cache of its own there and no display.
    ToolRun run(const std::string& program, const std::string& arguments) const {
        // The cd makes relative names in the arguments land in files_, where entries() can see
        // what they lead to. timeout passes the environment on to the program and ends one that
        // hangs after 120 seconds with a status of 124, which neither test accepts.
        return RunTool("cd " + files_.path() + " && XDG_CACHE_HOME=" + files_.path() +
                       "/cache QUORVEX_VIDEO_DRIVER=offscreen timeout 120 " + QUORVEX_BINARY_DIR + "/bin/" + program +
                       " " + arguments);
    }
    // Counts the top level of files_ only. A listed path is not empty, so each entry adds one, and
    // a cache folder made by a program counts as well.
    size_t entries() const {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(files_.path())) count += !entry.path().empty();
        return count;
    }
};

TEST_F(CommandLineTest, EveryProgramAnswersHelpAndVersionOnStandardOutput) {
    for (const char* program : kPrograms) {
        // In "out --help" the help must win over an argument that could name an output folder; the
        // count after the loops shows that no such folder was made.
        for (const char* arguments : {"--help", "-h", "out --help", "--version"}) {
            const ToolRun result = run(program, arguments);
            const std::string what = std::string(program) + " " + arguments;
            EXPECT_EQ(result.status, 0) << what << "\n" << result.err;
            EXPECT_EQ(result.err, "") << what;
            if (std::string(arguments) == "--version")
                EXPECT_THAT(result.out, StartsWith(std::string(program) + " 1.")) << what;
            else
                EXPECT_THAT(result.out, StartsWith(std::string("usage: ") + program + " ")) << what;
        }
    }
    EXPECT_EQ(entries(), 0u) << "a folder or file was made";
}

TEST_F(CommandLineTest, WhatCannotBeHonouredIsRefusedBeforeAnyWork) {
    files_.write("m.obj", kTetrahedron);
    files_.write("t.dds", "DDS ");
    fs::create_directory(files_.path() + "/dir");
    // Each case is a program, its arguments and a part of what it must say on standard error; the
    // rest of the wording may change.
    const struct {
        const char* program;
        const char* arguments;
        const char* said;
    } cases[] = {
        {"quorvex-view", "m.obj --png out.jpg", "PNG files only"},
        {"quorvex-view", "m.obj --png dir", "dir is a folder"},
        {"quorvex-view", "m.obj --png gone/out.png", "no folder"},
        {"quorvex-view", "m.obj --yaw 30", "--yaw is for the picture"},
        {"quorvex-view", "m.obj --png out.png --pitch 90", "--pitch wants degrees"},
        {"quorvex-view", "m.obj --png out.png --distance 1", "--distance wants"},
        {"quorvex-view", "m.obj --png out.png --size 10x10", "--size wants"},
        {"quorvex-view", "m.obj --png out.png --time", "--time wants seconds"},
        {"quorvex-view", "m.obj --largest-texture 100", "power of two"},
        {"quorvex-view", "m.obj m.obj", "one model at a time"},
        {"quorvex-view", "m.obj --shiny", "unknown option --shiny"},
        {"quorvex-view", "", "no model given"},
        {"quorvex-data", "", "usage:"},
        {"quorvex-data", "--out", "usage:"},
        {"quorvex-data", "a b", "usage:"},
        {"quorvex-import", "m.obj", "usage:"},
        {"quorvex-import", "m.obj out --shiny", "unknown option --shiny"},
        {"quorvex-import", "m.obj out extra", "not also extra"},
        {"quorvex-import", "m.obj out --largest-texture", "power of two"},
        {"quorvex-inspect", "model", "usage:"},
        {"quorvex-inspect", "texture t.dds --png t.jpg", "PNG files only"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.program) + " " + c.arguments;
        const ToolRun result = run(c.program, c.arguments);
        // Status 2 tells a refusal from success, 0, and from the 124 of a timeout.
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(result.out, "") << what;
        EXPECT_THAT(result.err, HasSubstr(c.said)) << what;
        // The three are m.obj, t.dds and dir. Counting after each case rather than at the end
        // names the command that left something behind.
        EXPECT_EQ(entries(), 3u) << what << ": something was made";
    }
}

}  // namespace
