#include <gtest/gtest.h>

#include <cstring>

#include "render/transform.h"
#include "tests/render/pipeline_fixture.h"

namespace {

class TransformTest : public PipelineTest {};

bool sameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

TEST_F(TransformTest, EmptySubWritesNothing) {
    DrawVertex sentinel{};
    sentinel.x = 123.0f;
    drawn(0) = sentinel;
    TestMesh mesh;
    KOV_Transform(mesh.finish());
    EXPECT_TRUE(sameBits(&drawn(0), &sentinel, sizeof(DrawVertex)));
    EXPECT_EQ(WS->vertexCount, 0u);
}

TEST_F(TransformTest, IdentityCopiesPositionColoursAndCoordinatesBitForBit) {
    TestMesh mesh;
    MeshVertex v = meshVertex(0.1f, -2.5f, 1e-30f);
    const float colours[8] = {0.25f, -1.5f, 3.0f, 0.5f, 1e-20f, 7.0f, -0.0f, 0.125f};
    std::memcpy(v.color0, colours, sizeof(v.color0));
    std::memcpy(v.color1, colours + 4, sizeof(v.color1));
    v.u = 0.3f;
    v.v = -4.75f;
    mesh.vertices = {v};
    KOV_Transform(mesh.finish());

    const DrawVertex& t = drawn(0);
    EXPECT_EQ(t.x, v.x);
    EXPECT_EQ(t.y, v.y);
    EXPECT_EQ(t.z, v.z);
    EXPECT_TRUE(sameBits(t.color0, v.color0, sizeof(t.color0)));
    EXPECT_TRUE(sameBits(t.color1, v.color1, sizeof(t.color1)));
    EXPECT_EQ(t.tex0[0], v.u);
    EXPECT_EQ(t.tex0[1], v.v);
}

TEST_F(TransformTest, TranslationMovesTheVertex) {
    kovTranslate(0.0f, 0.0f, -30.0f);
    TestMesh mesh;
    mesh.vertices = {meshVertex(1.0f, 2.0f, 3.0f)};
    KOV_Transform(mesh.finish());
    EXPECT_EQ(drawn(0).x, 1.0f);
    EXPECT_EQ(drawn(0).y, 2.0f);
    EXPECT_EQ(drawn(0).z, -27.0f);
}

// ((m0 x + m1 y) + m2 z) + m3 in single precision: 1e8 + 4 rounds back to 1e8 twice, while
// any other grouping adds 8 first and keeps it.
TEST_F(TransformTest, SumsAreFormedLeftToRight) {
    float m[16] = {};
    m[0] = 1e8f;
    m[1] = 4.0f;
    m[2] = 4.0f;
    m[5] = 1.0f;
    m[10] = 1.0f;
    m[15] = 1.0f;
    kovMultMatrix(m);
    TestMesh mesh;
    mesh.vertices = {meshVertex(1.0f, 1.0f, 1.0f)};
    KOV_Transform(mesh.finish());
    EXPECT_EQ(drawn(0).x, 1e8f);
}

// (1 + 2^-12)^2 needs one bit more than a float has: each product rounds to 1 + 2^-11 and the
// two cancel exactly. A fused multiply-add keeps the lost bit and leaves 2^-24 or -2^-24.
TEST_F(TransformTest, ProductsAreRoundedBeforeTheyAreSummed) {
    const float a = 1.0f + 0x1p-12f;
    float m[16] = {};
    m[0] = a;
    m[1] = -a;
    m[5] = 1.0f;
    m[10] = 1.0f;
    m[15] = 1.0f;
    kovMultMatrix(m);
    TestMesh mesh;
    mesh.vertices = {meshVertex(a, a, 0.0f)};
    KOV_Transform(mesh.finish());
    EXPECT_EQ(drawn(0).x, 0.0f);
}

TEST_F(TransformTest, WritesFromTheCurrentCountWithoutMovingIt) {
    WS->vertexCount = 5;
    kovTranslate(1.0f, 0.0f, 0.0f);
    TestMesh mesh;
    mesh.vertices = {meshVertex(0.0f, 0.0f, 0.0f), meshVertex(2.0f, 0.0f, 0.0f)};
    Sub* sub = mesh.finish();
    KOV_Transform(sub);
    const DrawVertex first = drawn(6);
    KOV_Transform(sub);
    EXPECT_EQ(WS->vertexCount, 5u);
    EXPECT_EQ(drawn(5).x, 1.0f);
    EXPECT_EQ(drawn(6).x, 3.0f);
    EXPECT_TRUE(sameBits(&drawn(6), &first, sizeof(DrawVertex)));
    EXPECT_EQ(drawn(4).x, 0.0f);  // untouched below the base
}

}  // namespace
