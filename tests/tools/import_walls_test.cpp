// quorvex-import against what other people's code and files do: a reader that crashes, hangs or
// fills memory, files that are not files, links planted in the output, a disk that fills up.
// Each ends in one line of ours and exit status 1, the output folder as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/tool_run.h"
#include "tests/tools/import_fixture.h"
#include "tools/import/reader_walls.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kTetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n";

// Every entry below a folder: a file's bytes, a link's target.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        entries[name] = it->is_symlink()        ? "-> " + fs::read_symlink(it->path()).string()
                        : it->is_regular_file() ? readText(it->path())
                                                : "folder";
    }
    return entries;
}

class ImportWallsTest : public ToolTest {
protected:
    ImportWallsTest() : ToolTest("quorvex-import") {}
    void SetUp() override {
        ToolTest::SetUp();
        model_ = files_.write("src/m.obj", kTetrahedron);
        // An earlier import, which a failed one must leave alone (they run with --force).
        files_.write("out/m.obj", "# an earlier import\n");
        files_.write("out/kept.txt", "kept\n");
    }
    fs::path out() const { return fs::path(files_.path()) / "out"; }
    // Run with `setup` (shell commands) before it, and the one refusal expected of it.
    void expectRefusal(const std::string& setup, const std::string& arguments, const std::string& reason,
                       const std::string& input = "") {
        const std::string in = input.empty() ? model_ : input;
        const auto before = snapshot(out());
        const ToolRun run =
            RunTool(setup + " exec " + tool_ + " " + in + " " + out().string() + " --force " + arguments);
        EXPECT_EQ(run.status, 1) << setup << arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << setup << arguments;
        EXPECT_THAT(run.err, StartsWith("quorvex-import: " + in + ": " + reason)) << setup << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(snapshot(out()), before) << setup << arguments;
    }
    std::string model_;
};

TEST_F(ImportWallsTest, AReaderThatFailsIsNamedInOneLine) {
    const struct {
        const char* fault;
        const char* arguments;
        const char* reason;
    } cases[] = {
        {"segv", "", "the reader crashed (SIGSEGV)"},
        {"abort", "", "the reader crashed (SIGABRT)"},
        {"spin", "--time-limit 1", "gave up on the reader after 1 s"},
        {"sleep", "--time-limit 1", "gave up on the reader after 1 s"},
        {"grow", "--memory-limit 256", "the reader needed more than 256 MB"},
        {"fill", "--file-limit 1", "the reader wrote a file of more than 1 MB"},
        {"garbage", "", "the reader handed back damaged results"},
    };
    for (const auto& c : cases)
        expectRefusal(std::string("QUORVEX_TEST_READER_FAULT=") + c.fault + " export QUORVEX_TEST_READER_FAULT;",
                      c.arguments, c.reason);
}

// A FIFO would block a reader that opened it, /dev/zero never end.
TEST_F(ImportWallsTest, OnlyRegularFilesAreRead) {
    const std::string fifo = files_.path() + "/src/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    expectRefusal("", "", "not a regular file", fifo);
    expectRefusal("", "", "not a regular file", "/dev/zero");
    expectRefusal("", "", "a folder, not a file", files_.path() + "/src");
    // A glTF whose buffer is the FIFO.
    const std::string gltf = files_.write(
        "src/m.gltf",
        R"({"asset":{"version":"2.0"},"buffers":[{"uri":"fifo","byteLength":36}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,)"
        R"("count":3,"type":"VEC3","max":[1,1,0],"min":[0,0,0]}],"meshes":[{"primitives":[{"attributes":)"
        R"({"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})");
    expectRefusal("", "", "GLTF: could not open referenced file", gltf);
    // A library and a picture that are the FIFO: not read, the model still made.
    files_.write("src/lib.obj", std::string("mtllib fifo\nusemtl a\n") + kTetrahedron);
    files_.write("src/pic.obj", std::string("mtllib pic.mtl\nusemtl a\n") + kTetrahedron);
    files_.write("src/pic.mtl", "newmtl a\nKd 0 1 0\nmap_Kd fifo\n");
    for (const char* model : {"lib.obj", "pic.obj"}) {
        const ToolRun run =
            runTool(files_.path() + "/src/" + model + " " + files_.path() + "/made --force --time-limit 30");
        EXPECT_EQ(run.status, 0) << model << run.err;
    }
    EXPECT_THAT(readText(fs::path(files_.path()) / "made/pic.mtl"), HasSubstr("map_Kd colour_00ff00.dds\n"));
}

// Links planted under the names the import writes are replaced, not written through.
TEST_F(ImportWallsTest, LinksInTheOutputAreReplacedNotFollowed) {
    const std::string victim = files_.write("victim", "not to be overwritten\n");
    fs::remove(out() / "m.obj");
    for (const char* name : {"m.obj", "m.mtl", "colour_999999.dds", "flat_normal.dds"})
        fs::create_symlink(victim, out() / name);
    const ToolRun run = runTool(model_ + " " + out().string() + " --force");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readText(victim), "not to be overwritten\n");
    for (const char* name : {"m.obj", "m.mtl", "colour_999999.dds", "flat_normal.dds"})
        EXPECT_EQ(fs::symlink_status(out() / name).type(), fs::file_type::regular) << name;
    EXPECT_THAT(readText(out() / "m.obj"), HasSubstr("mtllib m.mtl\n"));
    EXPECT_EQ(readText(out() / "kept.txt"), "kept\n");
}

// A full disk, as a file-size limit: the file that could not be written is named, and no
// part of the import is left behind.
TEST_F(ImportWallsTest, AFailedWriteNamesItsFileAndLeavesTheFolderAsItWas) {
    files_.write("src/m.obj", std::string("mtllib m.mtl\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\n") + kTetrahedron);
    files_.write("src/m.mtl", "newmtl a\nmap_Kd p.png\n");
    pngFile(files_, "src/p.png", 64, 64, [](uint32_t x, uint32_t y) { return 0xff000000u | x << 16 | y << 2; });
    // 1024 bytes: less than the 64 x 64 texture's 2.8 kB.
    expectRefusal("ulimit -f 2;", "", "cannot write " + out().string() + "/t0_p.dds: File too large");
    fs::remove_all(out());
    expectRefusal("ulimit -f 2;", "", "cannot write " + out().string() + "/t0_p.dds: File too large");
    EXPECT_FALSE(fs::exists(out())) << "the folder it made is taken away again";
}

// The reader's writes are fenced into its scratch folder (where the kernel can fence them).
TEST_F(ImportWallsTest, TheReaderCannotWriteBesideTheModel) {
    if (!WriteFenceAvailable()) GTEST_SKIP() << "no Landlock in this kernel";
    const ToolRun run =
        RunTool("QUORVEX_TEST_READER_FAULT=escape " + tool_ + " " + model_ + " " + out().string() + " --force");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(fs::path(files_.path()) / "src/escaped"));
}

}  // namespace
