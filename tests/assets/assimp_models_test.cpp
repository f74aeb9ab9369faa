// Models made elsewhere: every OBJ of Debian's assimp test models loads or is refused cleanly.
#include <cmath>
#include <filesystem>
#include <map>

#include "tests/assets/assets_fixture.h"

namespace {

using AssimpModelsTest = AssetsTest;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const std::filesystem::path kModels = "/usr/share/assimp/models";

// The error_code overload makes a folder that can't be opened an empty range rather than an
// exception, so without the package the list comes back empty and the tests skip.
std::vector<std::filesystem::path> objFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"OBJ", "invalid"}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(kModels / folder, error))
            if (entry.path().extension() == ".obj") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the order of loading, and so of any failures,
    // the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

struct Counts {
    uint32_t subCount, vertices, triangles;  // summed over the Subs
};

// Null entries of `subs` are skipped. `subCount` is copied from the model, not counted here, so a
// model in line mode can show 0 beside a non-zero sum of vertices.
Counts countsOf(const Object* model) {
    Counts counts = {model->subCount, 0, 0};
    for (const Sub* sub : model->subs) {
        if (!sub) continue;
        counts.vertices += sub->vertexCount;
        counts.triangles += sub->triangleCount;
    }
    return counts;
}

TEST_F(AssimpModelsTest, EveryModelLoadsOrIsRefusedWithItsReasons) {
    const std::vector<std::filesystem::path> files = objFiles();
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::filesystem::path& file : files) {
        // The fixture keeps each loaded model until TearDown, so all of them live in one workspace
        // for the whole loop.
        const Loaded loaded = loadModel(file.string());
        if (loaded.model) {
            EXPECT_EQ(loaded.out, "") << file;
            EXPECT_EQ(loaded.model->loaded, 1);
            // Walks the whole array rather than the first `subCount` entries, because line mode
            // leaves `subCount` at 0 while its Subs hold vertices.
            for (const Sub* sub : loaded.model->subs)
                for (uint32_t i = 0; sub && i < sub->vertexCount; i++) {
                    // Reads the vertex as a plain run of floats starting at x. This holds as long
                    // as x is the first member and MeshVertex contains nothing but floats.
                    const float* f = &sub->vertices[i].x;
                    for (size_t k = 0; k < sizeof(MeshVertex) / sizeof(float); k++)
                        ASSERT_TRUE(std::isfinite(f[k])) << file << ": vertex " << i << ", float " << k;
                }
        } else {
            EXPECT_THAT(loaded.out, EndsWith("ça chie sur le mesh\n")) << file;
            EXPECT_THAT(loaded.err, HasSubstr(file.string() + ":")) << file;
        }
    }
}

TEST_F(AssimpModelsTest, KnownModelsGiveTheirCounts) {
    if (objFiles().empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    // A polygon of n corners gives n - 2 triangles: 66 corners give 64, and the long line's 936
    // give 934, to which five quads add 10 for 944.
    const std::map<std::string, Counts> expected = {
        // Six quads, two triangles each.
        {"OBJ/box.obj", {1, 8, 12}},
        // One concave polygon of 66 corners.
        {"OBJ/concave_polygon.obj", {1, 64, 64}},
        // A face line of 936 corners (a quad over and over), then five quads.
        {"OBJ/box_longline.obj", {1, 8, 944}},
        // A missing material library: the cube, untextured.
        {"OBJ/cube_mtllib_after_g.obj", {1, 24, 12}},
        // Six segments in line mode: four vertices and two triangles each, subCount 0.
        {"OBJ/testline.obj", {0, 24, 12}},
        // Twelve "usemtl" lines, one triangle after each.
        {"OBJ/cube_usemtl.obj", {12, 36, 12}},
        {"invalid/empty.obj", {0, 0, 0}},
    };
    for (const auto& [name, counts] : expected) {
        const Loaded loaded = loadModel((kModels / name).string());
        // Must stop the test here, since countsOf dereferences the model.
        ASSERT_NE(loaded.model, nullptr) << name << ": " << loaded.err;
        const Counts got = countsOf(loaded.model);
        EXPECT_EQ(got.subCount, counts.subCount) << name;
        EXPECT_EQ(got.vertices, counts.vertices) << name;
        EXPECT_EQ(got.triangles, counts.triangles) << name;
    }
}

TEST_F(AssimpModelsTest, InvalidModelsAreRefusedAtTheirBadLine) {
    if (objFiles().empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    // Each value is joined straight onto the file's path, so it begins with ":line: " when one
    // line is at fault and with ": " when the file is refused as a whole.
    const std::map<std::string, std::string> expected = {
        {"invalid/malformed.obj", ":23: position index 12 beyond the 8"},
        {"invalid/malformed2.obj", ":23: face with 0 corners"},
        {"OBJ/box_UTF16BE.obj", ": UTF-16 text"},
    };
    for (const auto& [name, why] : expected) {
        const Loaded loaded = loadModel((kModels / name).string());
        EXPECT_EQ(loaded.model, nullptr) << name;
        EXPECT_EQ(loaded.out, "ça chie sur le mesh\n") << name;
        EXPECT_THAT(loaded.err, HasSubstr((kModels / name).string() + why)) << name;
    }
}

}  // namespace
