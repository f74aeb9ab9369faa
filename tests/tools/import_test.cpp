// quorvex-import in-process: models written here, imported, then read by the engine's own loader.
#include <unistd.h>

#include <cmath>
#include <memory>
#include <new>
#include <set>

#include "tests/tools/import_fixture.h"
#include "tools/import/mesh_prep.h"
#include "tools/import/safe_names.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Counts the mip levels down to 1 x 1, halving both sides, rounded down, and holding the shorter
// at 1 until the longer arrives. 16 x 32 goes through 8 x 16, 4 x 8, 2 x 4 and 1 x 2 to 1 x 1: 6
// levels.
uint32_t fullChain(uint32_t w, uint32_t h) {
    uint32_t levels = 1;
    while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++levels;
    return levels;
}

void expectWholeChain(const DdsFile& dds, uint32_t width, uint32_t height) {
    EXPECT_EQ(dds.width, width);
    EXPECT_EQ(dds.height, height);
    EXPECT_EQ(dds.levels, fullChain(width, height));
    // 128 is the DDS magic and header. Comparing for equality catches both a level cut short and
    // bytes left over.
    EXPECT_EQ(dds.bytes.size(), 128 + dxt1ChainBytes(width, height, dds.levels));
}

TEST_F(ImportTest, PolygonsBumpsAndBackslashPathsBecomeTheEnginesForm) {
    // A quad over the first four corners and a triangle to the fifth; the quad has to be cut in
    // two, which makes the 3 triangles expected below.
    write("src/model.obj",
          "mtllib model.mtl\nv -1 -1 0\nv 3 -1 0\nv 3 1 0\nv -1 1 0\nv 1 0 2\n"
          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl skin\nf 1/1 2/2 3/3 4/4\nf 1/1 2/2 5/3\n");
    // The picture names differ from the files on disk in case as well as in their slashes, so the
    // importer has to find src/tex/skin.png from Tex\Skin.PNG. The output keeps the library's
    // spelling, t0_Skin.
    write("src/model.mtl", "newmtl skin\nmap_Kd Tex\\Skin.PNG\nmap_bump tex\\bumps.png\n");
    // Neither side is a power of two: 40 is nearer 32 than 64, and 24, as far from 16 as from 32,
    // goes down to 16.
    pngFile(files_, "src/tex/skin.png", 24, 40, [](uint32_t x, uint32_t y) { return 0xff000000u | x << 18 | y << 10; });
    // One white column in every four on black, a height map with slopes along x, so the normals
    // made from it cannot all be the same.
    pngFile(files_, "src/tex/bumps.png", 16, 16,
            [](uint32_t x, uint32_t) { return 0xff000000u | (x % 4 ? 0 : 0xffffffu); });
    const ImportResult result = import("src/model.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(result.summary, HasSubstr("3 triangles"));

    EXPECT_EQ(objLines(result, "usemtl").size(), 1u);
    for (const std::string& face : objLines(result, "f "))
        EXPECT_EQ(std::count(face.begin(), face.end(), '/'), 6) << face;
    const std::string mtl = readText(out() / "model.mtl");
    EXPECT_THAT(mtl, HasSubstr("map_Kd t0_Skin.dds\n"));
    EXPECT_THAT(mtl, HasSubstr("map_Kn t1_bumps_normal.dds\n"));
    expectWholeChain(readDds(out() / "t0_Skin.dds"), 16, 32);  // sides to the nearest powers of two
    const DdsFile normals = readDds(out() / "t1_bumps_normal.dds");
    expectWholeChain(normals, 16, 16);
    const std::vector<uint16_t> texels = normals.level0();
    EXPECT_NE(std::count(texels.begin(), texels.end(), texels[0]), std::ptrdiff_t(texels.size()))
        << "a flat normal map";

    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(loaded.model->subCount, 1u);
    const Sub& sub = *loaded.model->subs[0];
    EXPECT_EQ(sub.triangleCount, 3u);
    const Material& material = *WS->materials[sub.material];
    EXPECT_GE(material.diffuseTexture, 0);
    EXPECT_GE(material.normalTexture, 0);
    expectUsableFrames(*loaded.model);
    // Centred, half the box's diagonal 1.5 as the demo's model.
    EXPECT_NEAR(sub.minX + sub.maxX, 0.0f, 1e-5f);
    EXPECT_NEAR(sub.minY + sub.maxY, 0.0f, 1e-5f);
    EXPECT_NEAR(sub.minZ + sub.maxZ, 0.0f, 1e-5f);
    // In the file the box is 4 x 2 x 2, with half a diagonal of sqrt(24) / 2, about 2.45, so the
    // import has to scale it by about 0.61.
    const float dx = sub.maxX - sub.minX, dy = sub.maxY - sub.minY, dz = sub.maxZ - sub.minZ;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz) / 2, 1.5f, 1e-4f);
}

TEST_F(ImportTest, BareGeometryGetsNormalsCoordinatesAndATextureOfItsColour) {
    write("m.obj",
          "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nusemtl red\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    write("m.mtl", "newmtl red\nKd 1 0 0\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const std::string mtl = readText(out() / "m.mtl");
    EXPECT_THAT(mtl, HasSubstr("map_Kd colour_ff0000.dds\n"));
    EXPECT_THAT(mtl, HasSubstr("map_Kn flat_normal.dds\n"));
    for (uint16_t texel : readDds(out() / "colour_ff0000.dds").level0()) ASSERT_EQ(texel, 0xF800);
    // (128, 128, 255), within a step of the engine's decoder.
    for (uint16_t texel : readDds(out() / "flat_normal.dds").level0()) {
        // Eight bits cut to R5G6B5: 128 >> 3 is 16, 128 >> 2 is 32 and 255 >> 3 is 31.
        ASSERT_NEAR(texel >> 11, 16, 1);
        ASSERT_NEAR(texel >> 5 & 63, 32, 1);
        ASSERT_NEAR(texel & 31, 31, 1);
    }

    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    expectUsableFrames(*loaded.model);
}

// Corners that share one coordinate, and halves of a square mirrored about their shared edge
// (their tangents cancel on it): the engine's frames stay finite on every vertex.
TEST_F(ImportTest, FacesWithoutACoordinateAreaAndMirroredHalvesGiveFiniteFrames) {
    // The first two faces share the edge from vertex 1 to vertex 3, with u growing towards +x on
    // one and -x on the other, so their tangents sum to nothing there. The third face has
    // coordinate 4 at each corner, which gives it no area to take a tangent from.
    write("m.obj",
          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv -1 0 0\nv 0 0 1\n"
          "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\n"
          "f 1/1 2/2 3/3\nf 1/1 3/3 4/2\nf 1/4 5/4 2/4\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.model->subs[0]->triangleCount, 3u);
    expectUsableFrames(*loaded.model);
}

// The face's colour is the mean of its corners'; the texel under its coordinates shows it.
TEST_F(ImportTest, VertexColoursPaintTheirFaces) {
    // The three numbers after each position are its colour. Corners of one face agree, so the mean
    // is pure red for the first and pure blue for the second.
    write("m.obj",
          "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 1 0 0\nv 0 0 1 0 0 1\nv 1 0 1 0 0 1\nv 0 1 1 0 0 1\n"
          "f 1 2 3\nf 4 5 6\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const DdsFile palette = readDds(out() / "t0_vertex_colours.dds");
    ASSERT_EQ(palette.width, 256u);
    const std::vector<uint16_t> texels = palette.level0();
    std::set<uint16_t> seen;
    for (const std::string& line : objLines(result, "vt ")) {
        float u = 0, v = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "vt %f %f", &u, &v), 2) << line;
        // v counts from the bottom and texel rows from the top, hence 1 - v. With u 0.5 and v 0.25
        // this reads row 192, column 128. It needs u below 1 and v above 0 to stay inside the
        // picture.
        seen.insert(texels[size_t((1 - v) * 256) * 256 + size_t(u * 256)]);
    }
    EXPECT_EQ(seen, (std::set<uint16_t>{0xF800, 0x001F}));
}

TEST_F(ImportTest, MissingPicturesAreNamedAndTheColourStands) {
    write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    write("m.mtl", "newmtl a\nKd 0 0 1\nmap_Kd textures\\gone.png\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(result.summary, HasSubstr("not found: textures\\gone.png\n"));
    EXPECT_THAT(readText(out() / "m.mtl"), HasSubstr("map_Kd colour_0000ff.dds\n"));
}

TEST_F(ImportTest, KeepScaleLeavesThePositionsWhereTheyAre) {
    write("m.obj", "v 10 20 30\nv 14 20 30\nv 10 23 30\nf 1 2 3\n");
    ImportOptions options;
    options.keepScale = true;
    const ImportResult result = import("m.obj", options);
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub& sub = *loaded.model->subs[0];
    // Compared exactly: with neither centring nor scaling, whole numbers this small pass through
    // text and float unchanged.
    EXPECT_EQ(sub.minX, 10.0f);
    EXPECT_EQ(sub.maxX, 14.0f);
    EXPECT_EQ(sub.maxY, 23.0f);
    EXPECT_EQ(sub.minZ, 30.0f);
}

// A flat model has no inside: both of its sides are drawn, each facing its own way.
TEST_F(ImportTest, AFlatModelGetsItsBackFaces) {
    write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_EQ(objLines(result, "f ").size(), 2u);
    // Each side has its own three normals. The back ones are the front ones negated, and negating
    // 0 gives -0, which is how they are written.
    EXPECT_EQ(objLines(result, "vn 0 0 1").size(), 3u);
    EXPECT_EQ(objLines(result, "vn -0 -0 -1").size(), 3u);
}

TEST_F(ImportTest, NamesFromTheModelStayInsideTheOutputFolder) {
    write("src/m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nusemtl ../../up\nf 1 2 3\nf 1 2 4\n");
    write("src/m.mtl", "newmtl ../../up\nmap_Kd ..\\up.png\n");
    pngFile(files_, "up.png", 4, 4, [](uint32_t, uint32_t) { return 0xff336699u; });
    const ImportResult result = import("src/m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(readText(out() / "m.mtl"), HasSubstr("newmtl m0_up\n"));
    for (const auto& entry : fs::directory_iterator(out())) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        // SafeName leaves a name already made of its allowed characters as it is, so equality
        // shows that the stem is one.
        EXPECT_EQ(SafeName(entry.path().stem().string(), 100, ""), entry.path().stem().string());
    }
    size_t files = 0;
    // Counted from the top of the temporary folder, so that a file written beside out rather than
    // in it is found too.
    for (const auto& entry : fs::recursive_directory_iterator(files_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u + 4u);  // the sources, and model, library, colour and flat normal textures
}

// Pictures are read from the model's folder and below only: names that lead out of it (by
// "..", an absolute path, a file URI or a link) are said and left, unless allowed.
TEST_F(ImportTest, PicturesOutsideTheModelsFolderAreReadOnlyWhenAllowed) {
    const std::string outside = pngFile(files_, "secret.png", 4, 4, [](uint32_t, uint32_t) { return 0xff00ff00u; });
    pngFile(files_, "src/inside.png", 4, 4, [](uint32_t, uint32_t) { return 0xffff0000u; });
    // The link itself lies in the model's folder; only its target does not, so a check of the
    // written path alone would let it through.
    fs::create_symlink(outside, files_.path() + "/src/link.png");
    const std::string names[] = {"../secret.png", outside, "file://" + outside, "link.png", "..\\secret.png"};
    for (const std::string& name : names) {
        write("src/m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
        write("src/m.mtl", "newmtl a\nKd 0 0 1\nmap_Kd " + name + "\n");
        // The output of the round before would otherwise be left to answer the checks of this one.
        fs::remove_all(out());
        ImportResult result = import("src/m.obj");
        ASSERT_FALSE(result.obj.empty()) << result.error;
        EXPECT_THAT(result.summary,
                    HasSubstr("outside the model's folder, not read (--allow-outside reads them): " + name + "\n"));
        EXPECT_THAT(readText(out() / "m.mtl"), HasSubstr("map_Kd colour_0000ff.dds\n")) << name;

        ImportOptions anywhere;
        anywhere.allowOutside = true;
        fs::remove_all(out());
        result = import("src/m.obj", anywhere);
        ASSERT_FALSE(result.obj.empty()) << result.error;
        EXPECT_THAT(readText(out() / "m.mtl"), ::testing::ContainsRegex("map_Kd t0_[a-z]+\\.dds\n")) << name;
        EXPECT_THAT(result.summary, Not(HasSubstr("outside"))) << name;
    }
    // A name outside whose file name is found inside is taken from inside.
    write("src/m.mtl", "newmtl a\nmap_Kd ../elsewhere/inside.png\n");
    fs::remove_all(out());
    const ImportResult result = import("src/m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(readText(out() / "m.mtl"), HasSubstr("map_Kd t0_inside.dds\n"));
}

// A picture that cannot be decoded is said, and its material's plain colour stands in; the
// texture is not made of it.
TEST_F(ImportTest, AnUndecodablePictureIsSaidAndThePlainColourStands) {
    write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    write("m.mtl", "newmtl a\nKd 1 0 0\nmap_Kd bad.png\n");
    // The first eight bytes are the PNG signature, so a look at the start of the file is not
    // enough to tell that it cannot be decoded.
    write("bad.png", "\x89PNG\r\n\x1a\n then nothing a decoder wants");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(result.summary, HasSubstr("left out: unreadable pictures (1)\n"));
    EXPECT_THAT(result.summary, HasSubstr("unreadable picture bad.png: "));
    EXPECT_THAT(readText(out() / "m.mtl"), HasSubstr("map_Kd colour_ff0000.dds\n"));
    EXPECT_FALSE(fs::exists(out() / "t0_bad.dds"));
}

TEST(SafeNames, KeepOnlyLettersDigitsAndDashes) {
    // Runs of other characters become one underscore, and none is kept at either end:
    // "../../etc/passwd" gives "etc_passwd". The umlaut's bytes are not ASCII letters and go the
    // same way. When nothing is left the fallback is given.
    const std::pair<const char*, const char*> cases[] = {
        {"skin", "skin"},    {"../../etc/passwd", "etc_passwd"},
        {"a b\tc", "a_b_c"}, {"Ärmel", "rmel"},
        {"...", "fallback"}, {"", "fallback"},
        {"x:y\\z", "x_y_z"}, {"--_", "--"},
    };
    for (auto [raw, safe] : cases) EXPECT_EQ(SafeName(raw, 24, "fallback"), safe) << raw;
    EXPECT_EQ(SafeName(std::string(100, 'a'), 24, ""), std::string(24, 'a'));
}

// A zigzag of triangles + 2 vertices, in which each triangle shares an edge with the one before.
// Odd ones name their first two corners the other way round, so that all wind alike: strip(0, 2)
// has 4 vertices and the triangles 0 1 2 and 2 1 3.
TriangleGroup strip(int material, size_t triangles) {
    TriangleGroup group;
    group.material = material;
    group.hasUv = true;
    for (size_t i = 0; i < triangles + 2; ++i)
        group.vertices.push_back({{float(i), float(i % 2), 0}, {0, 0, 1}, {float(i), float(i % 2)}});
    for (size_t i = 0; i < triangles; ++i)
        group.triangles.push_back(i % 2 ? std::array<uint32_t, 3>{uint32_t(i + 1), uint32_t(i), uint32_t(i + 2)}
                                        : std::array<uint32_t, 3>{uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    return group;
}

TEST(EngineGroups, LargeGroupsAreCutIntoPiecesTheViewerDraws) {
    Model model;
    model.materials.resize(1);
    model.groups.push_back(strip(0, 2 * kGroupTriangles + 10));
    ImportReport report;
    const std::vector<TriangleGroup> groups = EngineGroups(model, report);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].triangles.size(), kGroupTriangles);
    EXPECT_EQ(groups[1].triangles.size(), kGroupTriangles);
    // The pieces keep the strip's order, so the last 10 triangles are neighbours and need 10 + 2
    // vertices.
    EXPECT_EQ(groups[2].triangles.size(), 10u);
    EXPECT_EQ(groups[2].vertices.size(), 12u);  // each piece with the vertices it uses
}

TEST(EngineGroups, SurplusMaterialsShareOne) {
    Model model;
    model.materials.resize(kMostMaterials + 2);
    // Material 5 alone has two triangles, which puts it first by use; this needs kMostMaterials to
    // be at least 4, or there is no group 5.
    for (int m = 0; m < int(kMostMaterials) + 2; ++m) model.groups.push_back(strip(m, m == 5 ? 2 : 1));
    ImportReport report;
    const std::vector<TriangleGroup> groups = EngineGroups(model, report);
    std::set<int> materials;
    for (const TriangleGroup& g : groups) materials.insert(g.material);
    // The shared material takes one of the places, so kMostMaterials - 1 keep their own and the
    // remaining 3 of the kMostMaterials + 2 are merged into it, as the report says.
    EXPECT_EQ(groups.size(), kMostMaterials);
    EXPECT_EQ(materials.size(), kMostMaterials);
    EXPECT_EQ(groups[0].material, 5);  // the most used are kept
    EXPECT_THAT(report.details(), HasSubstr("materials merged into one (too many) (3)"));
}

}  // namespace
