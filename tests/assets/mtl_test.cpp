/*
 * Follows material libraries from the "mtllib" line of a model into the workspace's material and
 * texture tables. Each test writes small libraries and textures to the temporary folder, loads a
 * model that names them, and then looks at the tables and at the text on stderr. The tables belong
 * to the workspace and not to the model, so they carry over from one load to the next within a
 * test, and several tests count on that. A library or texture that can't be read costs only its
 * materials or maps, whereas too many materials refuse the model.
 */
#include "tests/assets/assets_fixture.h"

namespace {

using MaterialLibraryTest = AssetsTest;
using ::testing::HasSubstr;

// The smallest model that loads, one triangle, added after the "mtllib" line so that the outcome
// depends on the library alone.
const char* kFace = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

TEST_F(MaterialLibraryTest, MaterialsAreNamedAfterTheirLibraryAndShareTexturesByPath) {
    write("Vusk/t.dds", dxt1File(4, 4, 1));
    write("Vusk/lib/m.mtl", "newmtl body\nmap_Kd t.dds\nnewmtl head\nmap_Kd t.dds\nKd 1 1 1\n");
    const std::string path = write("Vusk/m.obj", std::string("mtllib lib/m.mtl other.mtl\n") + kFace);
    const Loaded loaded = loadModel(path);
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(WS->materialCount, 2u);
    EXPECT_EQ(std::string(WS->materials[0]->name), files_.path() + "/Vusk/lib/m.mtl-body");
    EXPECT_EQ(std::string(WS->materials[1]->name), files_.path() + "/Vusk/lib/m.mtl-head");
    // Texture names are relative to the model's directory, not the library's.
    EXPECT_EQ(WS->materials[0]->diffuseTexture, 0);
    // The same index as the first material, with one texture in the table: the second map_Kd found
    // the texture by its path instead of loading it again.
    EXPECT_EQ(WS->materials[1]->diffuseTexture, 0);
    EXPECT_EQ(WS->materials[0]->normalTexture, 0);  // no map_Kn: no normal map
    EXPECT_EQ(WS->textureCount, 1u);
    // With no "usemtl" line this stays at the last material read, head.
    EXPECT_EQ(WS->currentMaterial, 1u);
}

// The library's path is part of a material's name, so four readings of a.mtl find the same skin,
// while the skin in b.mtl is a second material.
TEST_F(MaterialLibraryTest, ReadingALibraryAgainCreatesNothingAndOtherLibrariesGiveTheirOwn) {
    write("a.mtl", "newmtl skin\n");
    write("b.mtl", "newmtl skin\n");
    const std::string model = write("m.obj", std::string("mtllib a.mtl\nmtllib a.mtl\n") + kFace);
    ASSERT_NE(loadModel(model).model, nullptr);
    ASSERT_NE(loadModel(model).model, nullptr);
    EXPECT_EQ(WS->materialCount, 1u);
    ASSERT_NE(loadModel(write("n.obj", std::string("mtllib b.mtl\n") + kFace)).model, nullptr);
    EXPECT_EQ(WS->materialCount, 2u);
}

TEST_F(MaterialLibraryTest, OnlyTextureLinesOfANewMaterialCountAndTheLastOneWins) {
    for (const char* name : {"a.dds", "b.dds", "c.dds", "d.dds"}) write(name, dxt1File(4, 4, 1));
    write("m.mtl",
          "map_Kd a.dds\n"                                  // before any material: ignored
          "newmtl x\nmap_Kd b.dds\nmap_Kd c.dds\nmap_Kn d.dds\n"
          "newmtl x\nmap_Kd a.dds\n");                        // x exists already: ignored
    ASSERT_NE(loadModel(write("m.obj", std::string("mtllib m.mtl\n") + kFace)).model, nullptr);
    ASSERT_EQ(WS->materialCount, 1u);
    // These are b, c and d: b.dds was loaded before the second map_Kd replaced it, and a.dds,
    // named only on ignored lines, never was.
    EXPECT_EQ(WS->textureCount, 3u);
    EXPECT_STREQ(WS->textures[WS->materials[0]->diffuseTexture]->name, (files_.path() + "/c.dds").c_str());
    EXPECT_STREQ(WS->textures[WS->materials[0]->normalTexture]->name, (files_.path() + "/d.dds").c_str());
}

TEST_F(MaterialLibraryTest, ATextureNameIsCutAtItsFirstSpaceAndAFailedTextureLeavesMinusOne) {
    write("my.dds", dxt1File(4, 4, 1));
    write("m.mtl", "newmtl x\nmap_Kd my.dds texture.dds\nmap_Kn missing.dds\n");
    const Loaded loaded = loadModel(write("m.obj", std::string("mtllib m.mtl\n") + kFace));
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(WS->materials[0]->diffuseTexture, 0);
    // A map that was named but failed gives -1, which differs from the 0 of a material that names
    // no normal map.
    EXPECT_EQ(WS->materials[0]->normalTexture, -1);
    EXPECT_THAT(loaded.err, HasSubstr("missing.dds"));
    EXPECT_EQ(loaded.out, "");
}

TEST_F(MaterialLibraryTest, AMissingLibraryLeavesTheModelUntexturedWithOneLine) {
    const Loaded loaded = loadModel(write("m.obj", std::string("mtllib none.mtl\nusemtl x\n") + kFace));
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(loaded.model->subs[0]->triangleCount, 1u);
    // The index is 0 even though there are no materials at all, so it means something only when
    // checked against materialCount.
    EXPECT_EQ(loaded.model->subs[0]->material, 0u);
    EXPECT_EQ(WS->materialCount, 0u);
    EXPECT_EQ(loaded.out, "");
    // All of stderr is compared, so the "usemtl" that finds nothing adds no line of its own.
    EXPECT_EQ(loaded.err, files_.path() + "/m.obj:1: can't open material library " + files_.path() +
                              "/none.mtl; its materials are left out\n");
}

TEST_F(MaterialLibraryTest, MoreThan128MaterialsAreRefusedAndTheFirstOnesStay) {
    std::string library;
    for (int i = 0; i <= MAX_MATERIALS; i++) library += "newmtl m" + std::to_string(i) + "\n";
    write("m.mtl", library);
    const Loaded loaded = loadModel(write("m.obj", std::string("mtllib m.mtl\n") + kFace));
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_EQ(loaded.out, "ça chie sur le mesh\n");
    EXPECT_THAT(loaded.err, HasSubstr("m.mtl:129: more than 128 materials"));
    EXPECT_EQ(WS->materialCount, uint32_t(MAX_MATERIALS));
}

// A DXT1 level of one colour (R5G6B5) all over.
std::string solidDds(uint32_t size, uint16_t colour) {
    std::string block(8, '\0');
    // Both end colours are the same, low byte first, and the indices stay 0, so every texel is
    // exactly `colour`.
    block[0] = block[2] = char(colour & 0xff);
    block[1] = block[3] = char(colour >> 8);
    std::string data;
    // One block for each 4 x 4 texels, so `size` must be a multiple of 4; 8 gives four blocks.
    for (uint32_t n = 0; n < (size / 4) * (size / 4); n++) data += block;
    return ddsFile(size, size, 1, data);
}

TEST_F(MaterialLibraryTest, BumpMapsAreNormalMapsOnlyWhenTheyHoldNormals) {
    // Read as vectors from -1 to 1, this colour is about (0.03, 0.02, 1), of length one, while the
    // grey below is close to zero length and so no direction.
    write("normals.dds", solidDds(8, 0x841f));   // (0.5, 0.5, 1): a flat normal map
    write("heights.dds", solidDds(8, 0x8410));   // mid grey: heights
    write("colour.dds", solidDds(8, 0xf800));
    write("other.dds", solidDds(8, 0x001f));
    write("m.mtl",
          "newmtl a\nmap_Kd colour.dds\nmap_bump normals.dds\n"
          "newmtl b\nmap_Kd colour.dds\nbump -bm 0.5 heights.dds\n"
          "newmtl c\nmap_Kd colour.dds\nmap_Bump missing.dds\n"
          "newmtl d\nmap_Kn other.dds\nbump normals.dds\n"  // map_Kn wins, in either order
          "newmtl e\nbump normals.dds\nmap_Kn other.dds\n"
          "newmtl f\nnorm normals.dds\nbumpy normals.dds\n");
    const Loaded loaded = loadModel(write("m.obj", std::string("mtllib m.mtl\n") + kFace));
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(WS->materialCount, 6u);
    // Gives the texture's name without the temporary folder, or the bare number when there is
    // none. colour.dds is loaded first and takes index 0, so a real normal map here has an index
    // above 0.
    const auto normalsOf = [&](int m) -> std::string {
        const int32_t t = WS->materials[m]->normalTexture;
        return t > 0 ? std::string(WS->textures[t]->name).substr(files_.path().size() + 1) : std::to_string(t);
    };
    EXPECT_EQ(normalsOf(0), "normals.dds");
    EXPECT_EQ(normalsOf(1), "0");
    // A missing bump map leaves 0, not the -1 that a missing map_Kn gives.
    EXPECT_EQ(normalsOf(2), "0");
    EXPECT_EQ(normalsOf(3), "other.dds");
    EXPECT_EQ(normalsOf(4), "other.dds");
    EXPECT_EQ(normalsOf(5), "normals.dds");
    EXPECT_THAT(loaded.err, HasSubstr("m.mtl:6: bump map " + files_.path() + "/heights.dds is not a DDS of normals"));
    EXPECT_THAT(loaded.err, HasSubstr("m.mtl:9: bump map " + files_.path() + "/missing.dds is not a DDS of normals"));
    // One line each for b and c; the unknown word "bumpy" is passed over in silence.
    EXPECT_EQ(std::count(loaded.err.begin(), loaded.err.end(), '\n'), 2) << loaded.err;
}

TEST_F(MaterialLibraryTest, TextureOptionsAreSkippedAndBackslashesSeparateFolders) {
    write("maps/t.dds", dxt1File(4, 4, 1));
    // Options take different numbers of values, such as three for -s, two for -mm and one for
    // -clamp, and the name is the first word after them.
    const char* statements[] = {
        "map_Kd maps\\t.dds",
        "map_Kd -s 1 1 1 -o 0.5 0.5 maps/t.dds",
        "map_Kd -clamp on -blendu off -mm 0 1 maps/t.dds",
        "map_Kd -imfchan r -texres 512 maps/t.dds extra words",
        "map_Kd\t-bm -0.5\tmaps\\t.dds",
    };
    int n = 0;
    for (const char* statement : statements) {
        std::string library = "m0.mtl";
        // Each statement gets a library of its own, m0.mtl to m4.mtl. In a shared one the material
        // a would already exist, and its new lines would be ignored.
        library[1] = char('0' + n++);
        write(library, std::string("newmtl a\n") + statement + "\n");
        const Loaded loaded = loadModel(write("m.obj", "mtllib " + library + "\n" + kFace));
        ASSERT_NE(loaded.model, nullptr) << statement;
        // The material just made is the last in the table. Index 0 each time, with one texture in
        // the end, shows that all the spellings lead to the same path.
        EXPECT_EQ(WS->materials[WS->materialCount - 1]->diffuseTexture, 0) << statement << ": " << loaded.err;
    }
    EXPECT_EQ(WS->textureCount, 1u);
}

}  // namespace
