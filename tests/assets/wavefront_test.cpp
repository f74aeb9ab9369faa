#include <cmath>

#include "tests/assets/assets_fixture.h"

namespace {

using WavefrontTest = AssetsTest;
using ::testing::HasSubstr;

const char* kTriangle =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

void expectTriangle(const Sub* sub, uint32_t j, float a, float b, float c) {
    EXPECT_EQ(sub->triangles[j].index[0], a);
    EXPECT_EQ(sub->triangles[j].index[1], b);
    EXPECT_EQ(sub->triangles[j].index[2], c);
}

TEST_F(WavefrontTest, OneFaceGivesThreeVerticesWithVFlipped) {
    const Loaded loaded = loadModelText(std::string(kTriangle) + "usemtl x\nf 1/1/1 2/2/2 3/3/3\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.out, "");
    EXPECT_EQ(loaded.model->loaded, 1);
    ASSERT_EQ(loaded.model->subCount, 1u);
    const Sub* sub = loaded.model->subs[0];
    ASSERT_EQ(sub->vertexCount, 3u);
    ASSERT_EQ(sub->triangleCount, 1u);
    expectTriangle(sub, 0, 0, 1, 2);
    EXPECT_EQ(sub->lightMode, 1);
    EXPECT_EQ(sub->vertices[0].v, 1.0f);
    EXPECT_EQ(sub->vertices[2].v, 0.0f);
    EXPECT_EQ(sub->vertices[1].u, 1.0f);
    for (uint32_t i = 0; i < 3; i++) {
        const MeshVertex& v = sub->vertices[i];
        EXPECT_EQ(v.color0[3], 1.0f);
        EXPECT_EQ(v.color1[3], 1.0f);
        EXPECT_EQ(v.color0[0] + v.color1[2], 0.0f);
        EXPECT_EQ(v.nz, 1.0f);
        // Tangent along increasing u, bitangent along increasing v as written in the file.
        EXPECT_EQ(v.tx, 1.0f);
        EXPECT_EQ(v.ty, 0.0f);
        EXPECT_EQ(v.by, 1.0f);
        EXPECT_EQ(v.bz, 0.0f);
    }
    EXPECT_EQ(sub->maxX, 1.0f);
    EXPECT_EQ(sub->maxY, 1.0f);
    EXPECT_EQ(sub->minZ, 0.0f);
}

TEST_F(WavefrontTest, CornersWeldOnlyWhenPositionNormalAndTexCoordAgree) {
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nvn 0 0 -1\n";
    const Loaded shared = loadModelText(square + "usemtl a\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 3/1/1 4/1/1\n");
    ASSERT_NE(shared.model, nullptr) << shared.err;
    EXPECT_EQ(shared.model->subs[0]->vertexCount, 4u);
    expectTriangle(shared.model->subs[0], 1, 0, 2, 3);
    const Loaded split = loadModelText(square + "usemtl a\nf 1/1/1 2/1/1 3/1/1\nf 1/1/2 3/1/2 4/1/2\n");
    ASSERT_NE(split.model, nullptr) << split.err;
    EXPECT_EQ(split.model->subs[0]->vertexCount, 6u);
    expectTriangle(split.model->subs[0], 1, 3, 4, 5);
}

TEST_F(WavefrontTest, PositiveAndNegativeZeroWeld) {
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv -0 -0 -0\nvt 0 0\nvn 0 0 1\nusemtl a\nf 1/1/1 2/1/1 3/1/1\nf 4/1/1 2/1/1 3/1/1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.model->subs[0]->vertexCount, 3u);
}

TEST_F(WavefrontTest, NaNCornersNeverWeld) {
    const Loaded loaded =
        loadModelText("v nan 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nusemtl a\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 3/1/1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.model->subs[0]->vertexCount, 4u);
    expectTriangle(loaded.model->subs[0], 1, 3, 1, 2);
}

TEST_F(WavefrontTest, EachUsemtlLineStartsASubAndAnUnknownNameGivesMaterialZero) {
    write("m.mtl", "newmtl A\nnewmtl B\n");
    const Loaded loaded = loadModelText(std::string("mtllib m.mtl\n") + kTriangle +
                                        "usemtl B\nf 1/1/1 2/2/2 3/3/3\nusemtl A\nf 1/1/1 2/2/2 3/3/3\n"
                                        "usemtl B\nf 1/1/1 2/2/2 3/3/3\nf 1/1/1 2/2/2 3/3/3\nusemtl C\nusemtl A\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(loaded.model->subCount, 5u);
    const Object* model = loaded.model;
    EXPECT_EQ(model->subs[0]->material, 1u);
    EXPECT_EQ(model->subs[1]->material, 0u);
    EXPECT_EQ(model->subs[2]->material, 1u);
    EXPECT_EQ(model->subs[2]->triangleCount, 2u);
    EXPECT_EQ(model->subs[3]->material, 0u);  // C is in no library
    // A "usemtl" line followed by another: no triangles, no vertices, the box stays zero.
    EXPECT_EQ(model->subs[3]->vertexCount, 0u);
    EXPECT_EQ(model->subs[3]->triangleCount, 0u);
    EXPECT_EQ(model->subs[3]->maxX, 0.0f);
    EXPECT_EQ(model->subs[3]->lightMode, 1);
}

TEST_F(WavefrontTest, WithoutALibraryEveryNameIsLookedUpWithAHyphen) {
    write("m.mtl", "newmtl x\n");
    ASSERT_NE(loadModel(write("a.obj", std::string("mtllib m.mtl\n") + kTriangle)).model, nullptr);
    ASSERT_EQ(WS->materialCount, 1u);
    // The second model names no library: its "x" is looked up as "-x", which nothing carries.
    const Loaded loaded = loadModelText(std::string(kTriangle) + "usemtl x\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(loaded.model->subs[0]->material, 0u);
}

TEST_F(WavefrontTest, FacesBeforeAnyUsemtlGoToASubOfTheirOwn) {
    write("m.mtl", "newmtl skin\nnewmtl bone\n");
    const Loaded loaded =
        loadModelText(std::string("mtllib m.mtl\n") + kTriangle + "f 1 2 3\nf 3 2 1\nusemtl bone\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(loaded.model->subCount, 2u);
    EXPECT_EQ(loaded.model->subs[0]->material, 0u);
    EXPECT_EQ(loaded.model->subs[0]->triangleCount, 2u);
    EXPECT_EQ(loaded.model->subs[1]->material, 1u);
    EXPECT_EQ(loaded.model->subs[1]->triangleCount, 1u);
}

TEST_F(WavefrontTest, EveryCornerFormIsRead) {
    const struct {
        const char* face;
        float u1, v1;   // texture coordinate of the second corner
        float nz;       // normal of the first corner
    } cases[] = {
        {"f 1/1/1 2/2/1 3/3/1", 1, 1, 1},
        {"f 1/1 2/2 3/3", 1, 1, 1},        // the smoothed normal of the position
        {"f 1//2 2//2 3//2", 0, 0, -1},    // texture coordinate (0, 0)
        {"f 1 2 3", 0, 0, 1},
        {"f\t1/1/2   2/2/2\t3/3/2 \r", 1, 1, -1},
    };
    const std::string header = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 -1\n";
    for (const auto& c : cases) {
        const Loaded loaded = loadModelText(header + c.face + "\n");
        ASSERT_NE(loaded.model, nullptr) << c.face << ": " << loaded.err;
        const Sub* sub = loaded.model->subs[0];
        ASSERT_EQ(sub->vertexCount, 3u) << c.face;
        EXPECT_EQ(sub->vertices[1].u, c.u1) << c.face;
        EXPECT_EQ(sub->vertices[1].v, c.v1) << c.face;
        EXPECT_EQ(sub->vertices[0].nz, c.nz) << c.face;
        EXPECT_EQ(sub->vertices[2].y, 1.0f) << c.face;
    }
}

TEST_F(WavefrontTest, PolygonsKeepTheirFirstTriangleAndAreCountedOnce) {
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3 4\nf 4 3 2 1\nf 1 2 3\nf 1 2 3 4 1 2 3 4\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub* sub = loaded.model->subs[0];
    ASSERT_EQ(sub->triangleCount, 4u);
    expectTriangle(sub, 0, 0, 1, 2);
    expectTriangle(sub, 1, 3, 2, 1);
    EXPECT_EQ(loaded.err, files_.path() + "/model.obj: 3 polygons cut to their first triangle\n");
    EXPECT_EQ(loaded.out, "");
}

TEST_F(WavefrontTest, ATexCoordLineGivesAFaceWithoutTangentsNaN) {
    // All three texture coordinates on one line: the tangent frame divides by zero.
    const Loaded loaded = loadModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvt 2 2\nf 1/1 2/2 3/3\n");
    ASSERT_NE(loaded.model, nullptr);
    const MeshVertex& v = loaded.model->subs[0]->vertices[0];
    EXPECT_FALSE(std::isfinite(v.tx) && std::isfinite(v.ty) && std::isfinite(v.tz));
    EXPECT_EQ(v.nz, 1.0f);  // the normal does not depend on texture coordinates
}

TEST_F(WavefrontTest, SmoothingSumsTheFramesOfTheFacesAroundAPosition) {
    // Two faces at right angles share the edge 1-2: its vertices get the mean of both normals.
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\nvt 0 0\nvt 1 0\nvt 0 1\n"
        "f 1/1 2/2 3/3\nf 1/1 2/2 4/3\n");
    ASSERT_NE(loaded.model, nullptr);
    const Sub* sub = loaded.model->subs[0];
    ASSERT_EQ(sub->vertexCount, 4u);
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(sub->vertices[0].ny, h, 1e-6);
    EXPECT_NEAR(sub->vertices[0].nz, h, 1e-6);
    EXPECT_NEAR(sub->vertices[1].ny, h, 1e-6);
    EXPECT_EQ(sub->vertices[2].nz, 1.0f);   // only the first face uses position 3
    EXPECT_EQ(sub->vertices[3].ny, 1.0f);   // only the second uses position 4
}

TEST_F(WavefrontTest, SegmentsBecomeRibbonsInSubZero) {
    const Loaded loaded = loadModelText("v 0 0 0\nv 0 2 0\nv 0 2 3\nl 1 2\nl 2 3 1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Object* model = loaded.model;
    EXPECT_EQ(model->subCount, 0u);
    EXPECT_EQ(model->loaded, 1);
    const Sub* sub = model->subs[0];
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->vertexCount, 8u);
    ASSERT_EQ(sub->triangleCount, 4u);
    EXPECT_EQ(sub->lightMode, 1);
    const struct {
        uint32_t index;
        float x, y, z, u, v;
    } corners[] = {
        {0, 0, 0, 0, 0, 1}, {4, 1, 0, 0, 0, 0}, {1, 0, 2, 0, 1, 1}, {5, 1, 2, 0, 1, 0},
        {2, 0, 2, 0, 0, 1}, {6, 1, 2, 0, 0, 0}, {3, 0, 2, 3, 1, 1}, {7, 1, 2, 3, 1, 0},
    };
    for (const auto& c : corners) {
        const MeshVertex& v = sub->vertices[c.index];
        EXPECT_EQ(v.x, c.x) << c.index;
        EXPECT_EQ(v.y, c.y) << c.index;
        EXPECT_EQ(v.z, c.z) << c.index;
        EXPECT_EQ(v.u, c.u) << c.index;
        EXPECT_EQ(v.v, c.v) << c.index;
        EXPECT_EQ(v.nx + v.ny + v.nz, 0.0f) << c.index;
    }
    expectTriangle(sub, 0, 0, 5, 4);
    expectTriangle(sub, 1, 0, 1, 5);
    expectTriangle(sub, 2, 2, 7, 6);
    expectTriangle(sub, 3, 2, 3, 7);
    EXPECT_EQ(sub->maxY, 0.0f);  // no box: the frame loop computes it
}

TEST_F(WavefrontTest, AFileWithFacesIgnoresItsSegments) {
    const Loaded loaded = loadModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(loaded.model->subCount, 1u);
    EXPECT_EQ(loaded.model->subs[0]->vertexCount, 3u);
}

TEST_F(WavefrontTest, AMissingModelPrintsBothLines) {
    const Loaded loaded = loadModel(files_.path() + "/nothing.obj");
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_EQ(loaded.out, "can't fopen\nça chie sur le mesh\n");
    EXPECT_THAT(loaded.err, HasSubstr("nothing.obj"));
}

TEST_F(WavefrontTest, ModelNamesAreFoundWithoutRegardToCase) {
    write("Datas/Vusk/VUSK.OBJ", std::string(kTriangle) + "f 1 2 3\n");
    EXPECT_NE(loadModel(files_.path() + "/datas/vusk/Vusk.obj").model, nullptr);
}

TEST_F(WavefrontTest, AnEmptyFileGivesAnEmptyObject) {
    const Loaded loaded = loadModelText("");
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(loaded.model->subCount, 0u);
    EXPECT_EQ(loaded.model->subs[0], nullptr);
}

TEST_F(WavefrontTest, EveryFailedAllocationFailsTheLoadCleanly) {
    write("m.mtl", "newmtl a\nmap_Kd t.dds\nnewmtl b\nmap_Kd t.dds\nmap_Kn n.dds\n");
    write("t.dds", dxt1File(8, 8, 4));
    write("n.dds", dxt1File(8, 8, 4));
    const std::string path = write("m.obj", std::string("mtllib m.mtl\n") + kTriangle +
                                                "usemtl a\nf 1/1/1 2/2/2 3/3/3\nusemtl b\nf 3/3/3 2/2/2 1/1/1\n");
    // Up to the first n that no allocation reaches: a whole load with both textures.
    bool untouched = false;
    for (int n = 0; !untouched && n < 200; n++) {
        host::faults::FailNth(host::faults::Kind::Allocation, n);
        const Loaded attempt = loadModel(path);
        host::faults::Reset();
        // A texture that fails leaves -1 and the load goes on; anything else fails the load.
        if (attempt.model) {
            untouched = WS->textureCount == 2 && WS->materials[1]->normalTexture == 1;
        } else {
            // The Object or the file's reader: the same lines as a file that cannot be opened.
            EXPECT_THAT(attempt.out, testing::AnyOf("ça chie sur le mesh\n", "can't fopen\nça chie sur le mesh\n"))
                << "allocation " << n << ": " << attempt.err;
            EXPECT_THAT(attempt.err, HasSubstr("out of memory")) << "allocation " << n;
        }
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) IExec->FreeVec(WS->materials[i]);
        WS->textureCount = WS->materialCount = 0;
    }
    EXPECT_TRUE(untouched);
}

}  // namespace
