#include "tests/assets/assets_fixture.h"

namespace {

using MaterialLibraryTest = AssetsTest;
using ::testing::HasSubstr;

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
    EXPECT_EQ(WS->materials[1]->diffuseTexture, 0);
    EXPECT_EQ(WS->materials[0]->normalTexture, 0);  // no map_Kn: no normal map
    EXPECT_EQ(WS->textureCount, 1u);
    EXPECT_EQ(WS->currentMaterial, 1u);
}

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
    EXPECT_EQ(WS->materials[0]->normalTexture, -1);
    EXPECT_THAT(loaded.err, HasSubstr("missing.dds"));
    EXPECT_EQ(loaded.out, "");
}

TEST_F(MaterialLibraryTest, AMissingLibraryFailsTheLoad) {
    const Loaded loaded = loadModel(write("m.obj", std::string("mtllib none.mtl\n") + kFace));
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_EQ(loaded.out, "ça chie sur le mesh\n");
    EXPECT_THAT(loaded.err, HasSubstr("m.obj:1: can't open material library"));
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

}  // namespace
