// quorvex-import as a user runs it: its exit status and what it says on refused input.
#include <filesystem>
#include <set>

#include "tests/support/tool_run.h"
#include "tests/tools/import_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test writes small models into the fixture's folder, passes the tool an argument string of
// input and then output folder, and judges the run by its exit status, its two output streams and
// what is on disk afterwards. Status 0 means an import was made, 1 that the input or the output
// folder was refused, 2 that the command line itself was wrong. The replacement test is one
// sequence: its runs share an output folder, and each starts from what the run before left there,
// so its steps cannot be reordered.
class ImportToolTest : public ToolTest {
protected:
    ImportToolTest() : ToolTest("quorvex-import") {}
};

TEST_F(ImportToolTest, RefusesWhatItCannotReadInOneLineAndWritesNothing) {
    // In order: a path where nothing exists, text that is no model, an OBJ with vertices and a
    // line but no face, and a folder given as the model.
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
        // All the cases share this output path, so a folder left by one refusal would make the
        // later ones fail too.
        EXPECT_FALSE(std::filesystem::exists(files_.path() + "/out")) << input;
    }
}

TEST_F(ImportToolTest, SaysWhatItMadeAndWhatItLeftOut) {
    // The two f lines give the 2 triangles of the message and the l line its one segment. Of the
    // two maps in the library, map_Ks is counted as left out, while map_Kd is wanted but names a
    // picture that is not there.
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

// What a folder holds, by name.
std::set<std::string> listing(const std::string& folder) {
    // Names only, and not those inside subfolders: a file rewritten under its old name compares
    // equal, so contents need a check of their own. The set makes the iterator's unspecified order
    // harmless.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST_F(ImportToolTest, AnEarlierImportIsReplacedWholeWhenAskedAndOtherFilesNever) {
    const std::string out = files_.path() + "/out";
    const std::string first = files_.write("first.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
    const std::string second = files_.write("second.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    const std::string broken = files_.write("broken.obj", "not a model\n");
    files_.write("out/notes.txt", "mine");
    files_.write("out/mine.obj", "v 0 0 0\n");  // a model of the user's own, no import's
    ASSERT_EQ(runTool(first + " " + out).status, 0) << "a folder of other files takes an import";
    // Taken after the first import, so it holds the user's two files as well as the import's.
    const std::set<std::string> earlier = listing(out);
    ASSERT_TRUE(earlier.count("first.obj"));

    ToolRun result = runTool(second + " " + out);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("holds an earlier import (first."));
    EXPECT_THAT(result.err, HasSubstr("--force replaces it\n"));
    EXPECT_EQ(listing(out), earlier);
    // Even with --force, the earlier files may go only once the new model has proved readable.
    EXPECT_EQ(runTool(broken + " " + out + " --force").status, 1);
    EXPECT_EQ(listing(out), earlier) << "a failed import changed the earlier one";

    result = runTool(second + " " + out + " --force");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("quorvex-import: wrote " + out + "/second.obj: "));
    std::set<std::string> replaced = listing(out);
    EXPECT_TRUE(replaced.count("second.obj"));
    EXPECT_FALSE(replaced.count("first.obj")) << "the earlier import's files are mixed in";
    EXPECT_FALSE(replaced.count("first.mtl"));
    EXPECT_TRUE(replaced.count("notes.txt"));
    EXPECT_TRUE(replaced.count("mine.obj"));
    // Files of the same names are written over, so none of the new import's go.
    EXPECT_EQ(runTool(second + " " + out + " --force").status, 0);
    EXPECT_EQ(listing(out), replaced);
    EXPECT_EQ(readText(out + "/notes.txt"), "mine");
    // The argument count is right here, so this is a refusal with status 1, not a usage mistake
    // with 2.
    EXPECT_EQ(runTool(first + " " + first).status, 1) << "a file for OUTDIR";
}

TEST_F(ImportToolTest, UsageMistakesExitTwo) {
    // Too few and too many arguments, an unknown option, a missing value, a value with a unit
    // behind it, and numbers out of range, the last too large even for 64 bits.
    for (const char* arguments :
         {"", "one", "a b c", "a b --largest-texture 100", "a b --shiny", "a b --memory-limit 10", "a b --time-limit 0",
          "a b --time-limit 1s", "a b --file-limit", "a b --file-limit 99999999999999999999"})
        EXPECT_EQ(runTool(arguments).status, 2) << arguments;
}

}  // namespace
