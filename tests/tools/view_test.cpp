// The viewer's pieces: which files it loads as they are, its cache of imports, and what lies
// under the pointer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/maths/maths_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/import_fixture.h"
#include "tools/view/engine_form.h"
#include "tools/view/model_cache.h"
#include "tools/view/scene.h"
#include "tools/view/wireframe.h"

namespace {

namespace fs = std::filesystem;

// A 4 x 4 texture as the importer writes it.
std::string dxt1Dds() {
    // One level of 4 x 4 texels is a single DXT1 block, hence 8 bytes of data after the header.
    std::string file = ddsFile(4, 4, 1, std::string(8, '\0'));
    // The four-character code sits at byte 84 of a DDS file. The replacement has the same length,
    // so nothing behind it moves.
    file.replace(84, 4, "DXT1");
    return file;
}

// The accepted shape that most rows below share, so that a row's material library alone decides
// its result.
constexpr const char* kTriangle = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n";

TEST(EngineForm, OnlyTrianglesWithDdsTexturesOfTheEnginesKinds) {
    // Differs from kTriangle only by a comment line of over 300 characters, which is enough to
    // turn the file down. The string has to outlive cases, which keeps its c_str().
    const std::string longLine = std::string(kTriangle) + "# " + std::string(300, 'x') + "\n";
    const struct {
        const char* name;
        const char* obj;
        const char* mtl;
        bool engine;
    } cases[] = {
        {"engine", kTriangle, "newmtl a\nmap_Kd c.dds\nmap_Kn n.DDS\n", true},
        {"quad", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nusemtl a\nf 1 2 4 3\n", "newmtl a\nmap_Kd c.dds\n",
         false},
        {"png", kTriangle, "newmtl a\nmap_Kd c.png\n", false},
        {"dxt5", kTriangle, "newmtl a\nmap_Kd d.dds\n", false},
        {"missing texture", kTriangle, "newmtl a\nmap_Kd gone.dds\n", false},
        {"bump", kTriangle, "newmtl a\nmap_Kd c.dds\nmap_bump h.dds\n", false},
        {"no texture", kTriangle, "newmtl a\nKd 1 0 0\n", false},
        {"no library", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "newmtl a\nmap_Kd c.dds\n", false},
        {"missing library", "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", false},
        {"long line", longLine.c_str(), "newmtl a\nmap_Kd c.dds\n", false},
    };
    for (const auto& c : cases) {
        // A fresh directory for each row, so that no library or texture from an earlier one can
        // satisfy a reference.
        TempDir dir;
        dir.write("m.mtl", c.mtl);
        dir.write("d.dds", dxt1Dds().replace(84, 4, "DXT5"));
        // n.DDS has its extension in capitals because the first row expects that spelling to be
        // accepted too.
        for (const char* texture : {"c.dds", "n.DDS", "h.dds"}) dir.write(texture, dxt1Dds());
        EXPECT_EQ(IsEngineForm(dir.write("m.obj", c.obj)), c.engine) << c.name;
    }
    TempDir dir;
    dir.write("m.mtl", "newmtl a\nmap_Kd c.dds\n");
    dir.write("c.dds", dxt1Dds());
    // The text, library and texture would pass under an .obj name, so the extension alone decides
    // here.
    EXPECT_FALSE(IsEngineForm(dir.write("m.gltf", kTriangle))) << "not an OBJ";
}

class ModelCacheTest : public ::testing::Test {
protected:
    std::optional<fs::path> cached(const std::string& file) {
        testing::internal::CaptureStderr();
        ImportOptions options;
        options.largestTexture = 64;
        std::optional<fs::path> obj = CachedImport(file, root_, options);
        said_ = testing::internal::GetCapturedStderr();
        return obj;
    }
    TempDir files_;
    fs::path root_ = fs::path(files_.path()) / "cache";
    std::string said_;
};

TEST_F(ModelCacheTest, AnImportIsMadeOnceForEachContent) {
    const std::string model = files_.write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
    const std::optional<fs::path> first = cached(model);
    ASSERT_TRUE(first) << said_;
    EXPECT_TRUE(IsEngineForm(*first));
    // Each import has a directory of its own directly under the root: root_, then that directory,
    // then the OBJ.
    EXPECT_EQ(first->parent_path().parent_path(), root_);
    // A marker the importer knows nothing of: if the second call cleared and rebuilt the
    // directory, it would be gone.
    files_.write("cache/" + first->parent_path().filename().string() + "/kept", "");

    const std::optional<fs::path> again = cached(model);
    ASSERT_TRUE(again) << said_;
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(said_, "") << "imported again";
    EXPECT_TRUE(fs::exists(first->parent_path() / "kept"));

    // Same path, but the second vertex moves from x = 1 to x = 2, so a cache that went by file
    // name would wrongly return the first import.
    files_.write("m.obj", "v 0 0 0\nv 2 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
    const std::optional<fs::path> changed = cached(model);
    ASSERT_TRUE(changed) << said_;
    EXPECT_NE(changed->parent_path(), first->parent_path());
}

TEST_F(ModelCacheTest, AChangedPictureMakesANewImport) {
    const std::string model = files_.write("m.obj",
                                           "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                           "usemtl a\nf 1 2 3\nf 1 2 4\n");
    // The OBJ and its library stay as they are throughout this test; only the picture they lead to
    // is rewritten.
    files_.write("m.mtl", "newmtl a\nmap_Kd p.png\n");
    pngFile(files_, "p.png", 4, 4, [](uint32_t, uint32_t) { return 0xff0000ffu; });
    const std::optional<fs::path> first = cached(model);
    ASSERT_TRUE(first) << said_;
    // Read before the second import, so that the comparison holds even if that import writes to
    // the same path.
    const std::string before = readText(first->parent_path() / "t0_p.dds");
    // The side goes from 4 to 8 as well as the colour changing, so the two pictures differ in more
    // than their time stamps.
    pngFile(files_, "p.png", 8, 8, [](uint32_t, uint32_t) { return 0xffff0000u; });
    const std::optional<fs::path> again = cached(model);
    ASSERT_TRUE(again) << said_;
    EXPECT_THAT(said_, ::testing::HasSubstr("changed since its import"));
    // The message alone would not prove that the new picture was used, so the texture's bytes are
    // compared too.
    EXPECT_NE(readText(again->parent_path() / "t0_p.dds"), before);
}

TEST_F(ModelCacheTest, AFailedImportLeavesNothingBehind) {
    EXPECT_FALSE(cached(files_.write("bad.obj", "nothing here\n")));
    EXPECT_THAT(said_, ::testing::HasSubstr("bad.obj: "));
    size_t entries = 0;
    // With the error code, a root that was never created yields no entries instead of an
    // exception; a missing cache and an empty one both pass.
    std::error_code error;
    for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) ++entries;
    EXPECT_EQ(entries, 0u);
}

// The viewer opens only regular files, and imports as quorvex-import does: walled off.
TEST_F(ModelCacheTest, OnlyRegularFilesAndAWalledOffImport) {
    const std::string fifo = files_.path() + "/m.obj";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(IsEngineForm(fifo));
    EXPECT_FALSE(cached(fifo));
    EXPECT_THAT(said_, ::testing::HasSubstr("m.obj: cannot read it: not a regular file"));
    EXPECT_FALSE(cached("/dev/zero"));
    // An engine-form model whose library is the FIFO is not taken as it is.
    const std::string engine = files_.write("e/m.obj", kTriangle);
    files_.write("e/c.dds", dxt1Dds());
    ASSERT_EQ(mkfifo((files_.path() + "/e/m.mtl").c_str(), 0600), 0);
    EXPECT_FALSE(IsEngineForm(engine));

    const std::string model = files_.write("t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n");
    setenv("QUORVEX_TEST_READER_FAULT", "segv", 1);
    const bool imported = bool(cached(model));
    unsetenv("QUORVEX_TEST_READER_FAULT");
    EXPECT_FALSE(imported);
    EXPECT_THAT(said_, ::testing::HasSubstr("t.obj: the reader crashed (SIGSEGV)\n"));
    std::error_code error;
    EXPECT_EQ(std::distance(fs::directory_iterator(root_, error), fs::directory_iterator()), 0);
}

// An environment variable set while it lives, put back as it was after.
class Environment {
public:
    Environment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~Environment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(CacheRoot, FallsBackToAPrivateTemporaryFolderWhenTheCacheCannotBeWritten) {
    TempDir files;
    const std::string blocked = files.write("not-a-folder", "");  // nothing can be made under a file
    Environment cache("XDG_CACHE_HOME", blocked), temporary("TMPDIR", files.path());
    const fs::path own = fs::path(files.path()) / ("quorvex-" + std::to_string(getuid()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(CacheRoot(), own);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("imports are kept in " + own.string()));
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    // Anyone may have made the name first: a folder others can write in, or a link, is not taken.
    fs::permissions(own, fs::perms::all);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CacheRoot(), fs::path());
    fs::remove(own);
    fs::create_directory_symlink(files.path(), own);
    EXPECT_EQ(CacheRoot(), fs::path());
    testing::internal::GetCapturedStderr();

    Environment writable("XDG_CACHE_HOME", files.path() + "/cache");
    EXPECT_EQ(CacheRoot(), fs::path(files.path()) / "cache" / "quorvex");
}

TEST(TrimCache, TheLeastRecentlyUsedImportsGoFirstButNeverTheOneInUse) {
    TempDir files;
    const fs::path root = fs::path(files.path()) / "quorvex";
    const auto start = fs::file_time_type::clock::now();
    // Each import 1,000 bytes; "c" the one in use although the oldest.
    for (auto [name, age] : {std::pair{"a", 3}, {"b", 1}, {"c", 4}, {"d", 2}}) {
        files.write("quorvex/" + std::string(name) + "/model.obj", std::string(990, 'v'));
        files.write("quorvex/" + std::string(name) + "/sources", std::string(10, 's'));
        fs::last_write_time(root / name / "sources", start - std::chrono::hours(age));
    }
    files.write("quorvex/e.part123/model.obj", std::string(5000, 'v'));  // another viewer's, in the making
    TrimCache(root, 2500, root / "c");
    EXPECT_TRUE(fs::exists(root / "c")) << "the import in use went";
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_FALSE(fs::exists(root / "d"));
    EXPECT_TRUE(fs::exists(root / "b"));
    EXPECT_TRUE(fs::exists(root / "e.part123"));
    TrimCache(root, 0, root / "c");
    EXPECT_FALSE(fs::exists(root / "b"));
    EXPECT_TRUE(fs::exists(root / "c"));
}

// A right triangle with legs of 4 (inradius 4 - 2 sqrt 2) and a sliver, in one Sub.
TEST(Wireframe, EachTriangleBecomesThreeStripsOfTheWidthAlongItsEdges) {
    Sub* sub = KOV_AllocSub(6, 2);
    ASSERT_NE(sub, nullptr);
    const float corners[6][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {10, 0, 0}, {20, 0, 0}, {15, 0.01f, 0}};
    for (int i = 0; i < 6; ++i) sub->vertices[i].x = corners[i][0], sub->vertices[i].y = corners[i][1];
    sub->vertexCount = 6;
    sub->triangles[0] = {{0, 1, 2}};
    sub->triangles[1] = {{3, 4, 5}};
    sub->triangleCount = 2;
    sub->material = 3;
    Object model{};
    model.subs[0] = sub;
    model.subCount = 1;
    Object* wire = MakeWireframe(model, 0.5f);
    ASSERT_NE(wire, nullptr);
    ASSERT_EQ(wire->subCount, 1u);
    const Sub& strips = *wire->subs[0];
    EXPECT_EQ(strips.material, 3u);
    EXPECT_EQ(strips.vertexCount, 12u);
    EXPECT_EQ(strips.triangleCount, 12u);
    // The inner corner of the right angle lies the width away from both legs.
    EXPECT_NEAR(strips.vertices[3].x, 0.5f, 1e-4f);
    EXPECT_NEAR(strips.vertices[3].y, 0.5f, 1e-4f);
    // Strips keep the triangle's winding: each has the area's sign of the triangle.
    for (uint32_t t = 0; t < 6; ++t) {
        const MeshVertex* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &strips.vertices[uint32_t(strips.triangles[t].index[k])];
        EXPECT_GT((v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y), 0.0f) << t;
    }
    // Thinner than the strips: drawn whole, its inner corners at its incentre.
    for (int k = 9; k < 12; ++k) EXPECT_NEAR(strips.vertices[k].x, 15.0f, 0.01f);
    KOV_FreeObject(wire);
    KOV_FreeSub(sub);
}

// Four boxes of Subs, the model at the demo's distance: the display set-up's frustum on a
// 2560 x 1440 display, the pointer in a window of ours.
class PointerTest : public MathsTest {
protected:
    void SetUp() override {
        MathsTest::SetUp();
        // 1.7777778 is 2560 / 1440, and the near plane is at 1, so a point's x divided by its
        // depth compares directly with these bounds.
        kovFrustum(-1.7777778f, 1.7777778f, -1.0f, 1.0f, 1.0f, 3000.0f);
        WS->width = 2560;
        WS->height = 1440;
        WS->window = &window_;
        box(0, {-6, -2, -2}, {-2, 2, 2});
        box(1, {2, -2, -2}, {6, 2, 2});
        box(2, {-10, -10, -10}, {10, 10, -5});  // behind the next, seen through it
        box(3, {-1, -1, 1}, {1, 1, 2});
        object_.subCount = 4;
    }
    // Only the two corners differ between the Subs, which all share one vertex. subCount is left
    // alone, so the caller must raise it to cover slot s.
    void box(int s, std::array<float, 3> low, std::array<float, 3> high) {
        subs_[s] = Sub{&vertex_, 1, nullptr, 0, 0, low[0], low[1], low[2], high[0], high[1], high[2], 0};
        object_.subs[s] = &subs_[s];
    }
    // The pixel that shows the model's point (x, 0, z) with the model 30 units away.
    int underPointAt(float x, float z) {
        // The depth is 30 - z; x over depth runs from -1.7777778 to 1.7777778 across the screen
        // and is shifted and scaled to 0 to 2560. For x = -4, z = 2: -4 / 28 = -0.1429, plus
        // 1.7778 is 1.6349, over 3.5556 is 0.4598, which gives pixel 1177.
        window_.GZZMouseX = int16_t(std::lround((x / (30.0f - z) + 1.7777778f) / 3.5555556f * 2560));
        // The middle of 1440 rows, which is height 0 on the model.
        window_.GZZMouseY = 720;
        return SubUnderPointer(object_, 1.0f, Orbit{});
    }
    Window window_{};
    MeshVertex vertex_{};
    Sub subs_[5];
    Object object_{};
};

TEST_F(PointerTest, TheBoxTheRayLeavesFirstIsUnderThePointer) {
    EXPECT_EQ(underPointAt(-4, 2), 0);
    EXPECT_EQ(underPointAt(4, 2), 1);
    // Box 3 lies in front of box 2 on this ray, which leaves box 3 at z = 1 long before it gets
    // through box 2.
    EXPECT_EQ(underPointAt(0, 2), 3);
    // At x = 8 and depth 35 the ray passes x = 7.3 at depth 32, the back of box 1, so it misses
    // that box's side at 6 and reaches box 2.
    EXPECT_EQ(underPointAt(8, -5), 2);
    window_.GZZMouseX = 0, window_.GZZMouseY = 0;
    // The corner ray is some 53 units to the side at the model's depth and meets no box.
    EXPECT_EQ(SubUnderPointer(object_, 1.0f, Orbit{}), -1);
}

// A box on the model's vertical axis stays on the screen's vertical middle line when the model
// is turned a quarter and tilted: the tilt is about the screen's horizontal axis, not a roll.
TEST_F(PointerTest, TheTiltIsAboutTheScreensHorizontalWhateverTheTurn) {
    // Empties the set-up's slots so that only box 4 can be hit; the count must still be 5 for its
    // slot to be looked at.
    for (int s = 0; s < 4; ++s) object_.subs[s] = nullptr;
    box(4, {-1, 8, -1}, {1, 10, 1});
    object_.subCount = 5;
    Orbit orbit;
    // After a quarter turn the model's own sideways axis points along the view, so a tilt about it
    // would swing the box sideways by about 9 * sin(0.5) = 4.3 units, roughly 100 pixels.
    orbit.yaw = 1.5707964f;
    orbit.pitch = 0.5f;
    // Counts the hits in every fourth row of one column, so the test need not know how high the
    // tilted box ends up.
    auto hitsInColumn = [&](int16_t x) {
        int hits = 0;
        window_.GZZMouseX = x;
        for (int16_t y = 0; y < 1440; y += 4) {
            window_.GZZMouseY = y;
            hits += SubUnderPointer(object_, 1.0f, orbit) == 4;
        }
        return hits;
    };
    // 1280 is the middle column. One unit at depth 30 is 24 pixels, so an upright box, 1 unit to
    // each side, stays well within the 80 pixels tested next.
    EXPECT_GT(hitsInColumn(1280), 0);
    EXPECT_EQ(hitsInColumn(1280 - 80), 0);
    EXPECT_EQ(hitsInColumn(1280 + 80), 0);
}

}  // namespace
