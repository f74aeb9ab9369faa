#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "render/batchs.h"
#include "render/clipping.h"
#include "render/transform.h"
#include "tests/render/pipeline_fixture.h"

namespace {

Sub boxSub(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    Sub sub{};
    sub.minX = minX;
    sub.minY = minY;
    sub.minZ = minZ;
    sub.maxX = maxX;
    sub.maxY = maxY;
    sub.maxZ = maxZ;
    return sub;
}

class CullingTest : public PipelineTest {
protected:
    std::vector<int> straddled() const {
        std::vector<int> planes;
        for (int k = 0; k < WS->cullState; k++) planes.push_back(WS->clipPlanes[k]);
        return planes;
    }
};

struct BoxCase {
    const char* name;
    float min[3], max[3];
    int cullState;
    std::vector<int> planes;
};

// The demo's 16:9 frustum: at z = -10 the view spans x in [-17.8, 17.8] and y in [-10, 10].
TEST_F(CullingTest, BoxesAgainstTheDemoFrustum) {
    const BoxCase cases[] = {
        {"wholly inside", {-1, -1, -12}, {1, 1, -10}, 0, {}},
        {"across the left and top planes", {-20, 0, -10.5f}, {0, 12, -10}, 2, {0, 3}},
        {"across all four side planes", {-30, -30, -10}, {30, 30, -9}, 4, {0, 1, 2, 3}},
        {"wholly outside the bottom plane", {-1, -30, -10}, {1, -20, -9}, -1, {}},
        {"beyond the far distance", {-1, -1, -5001}, {1, 1, -5000}, 0, {}},
        {"between the eye and the near plane", {-0.1f, -0.1f, -0.9f}, {0.1f, 0.1f, -0.5f}, 0, {}},
        {"a degenerate box inside", {2, 3, -10}, {2, 3, -10}, 0, {}},
        {"a degenerate box outside", {50, 3, -10}, {50, 3, -10}, -1, {}},
        // The projection divides by -z: boxes reaching the eye's plane are also cut at the
        // near plane, and boxes wholly behind the eye are not seen.
        {"reaching the eye's plane", {-0.1f, -0.1f, -5}, {0.1f, 0.1f, 0}, 5, {0, 1, 2, 3, 4}},
        {"wholly behind the eye", {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 5}, -1, {}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sub sub = boxSub(c.min[0], c.min[1], c.min[2], c.max[0], c.max[1], c.max[2]);
        KOV_CheckBounding(&sub);
        EXPECT_EQ(WS->cullState, c.cullState);
        if (c.cullState >= 0) {
            EXPECT_EQ(straddled(), c.planes);
        }
    }
}

TEST_F(CullingTest, ThePlaneThatCullsStopsTheTest) {
    // Crosses the left plane, then lies wholly outside the right one.
    Sub sub = boxSub(0.5f, -0.01f, -0.1f, 1.0f, 0.01f, 1.0f);
    KOV_CheckBounding(&sub);
    EXPECT_EQ(WS->cullState, -1);
    EXPECT_EQ(WS->clipPlanes[0], 0);
}

TEST_F(CullingTest, ACornerOnAPlaneIsInside) {
    WS->frustumPlanes[0] = {1, 0, 0, 1};  // x >= -1
    Sub sub = boxSub(-1, -1, -12, 1, 1, -10);
    KOV_CheckBounding(&sub);
    EXPECT_EQ(WS->cullState, 0);
}

TEST_F(CullingTest, TheBoxIsCarriedByTheCurrentMatrix) {
    Sub sub = boxSub(-1, -1, -1, 1, 1, 1);
    KOV_CheckBounding(&sub);
    EXPECT_EQ(WS->cullState, 5);  // around the eye
    kovTranslate(0, 0, -30);
    KOV_CheckBounding(&sub);
    EXPECT_EQ(WS->cullState, 0);
    kovTranslate(100, 0, 0);
    KOV_CheckBounding(&sub);
    EXPECT_EQ(WS->cullState, -1);
}

// Clipping with simple planes: left x >= -1, right x <= 1, bottom y >= -1, top y <= 1.
class ClippingTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->frustumPlanes[0] = {1, 0, 0, 1};
        WS->frustumPlanes[1] = {-1, 0, 0, 1};
        WS->frustumPlanes[2] = {0, 1, 0, 1};
        WS->frustumPlanes[3] = {0, -1, 0, 1};
    }
    // Transforms the mesh at the current base and clips it against the given planes.
    void clip(TestMesh& mesh, std::vector<uint8_t> planes) {
        ASSERT_LE(planes.size(), std::size(WS->clipPlanes));
        Sub* sub = mesh.finish();
        WS->cullState = static_cast<int8_t>(planes.size());
        for (size_t k = 0; k < planes.size(); k++) WS->clipPlanes[k] = planes[k];
        KOV_Transform(sub);
        KOV_ClipFrustum(sub);
    }
    static void expectAt(const DrawVertex& v, float x, float y) {
        EXPECT_FLOAT_EQ(v.x, x);
        EXPECT_FLOAT_EQ(v.y, y);
        EXPECT_FLOAT_EQ(v.z, -5.0f);
    }
};

TEST_F(ClippingTest, WithNothingStraddledEveryIndexPassesAtTheBase) {
    WS->vertexCount = 2;
    TestMesh mesh;
    mesh.vertices = {meshVertex(0, 0, -5), meshVertex(1, 0, -5), meshVertex(0, 1, -5), meshVertex(5, 5, -5)};
    mesh.triangle(0, 1, 2);
    mesh.triangle(3, 2, 1.0f);
    mesh.triangle(0, 1, 2.9f);  // truncated toward zero: vertex 2
    clip(mesh, {});
    EXPECT_EQ(indices(), (std::vector<uint32_t>{2, 3, 4, 5, 4, 3, 2, 3, 4}));
    EXPECT_EQ(WS->vertexCount, 6u);
}

TEST_F(ClippingTest, OneCornerOutsideMakesAQuadrilateral) {
    TestMesh mesh;
    mesh.vertices = {meshVertex(-3, 0, -5), meshVertex(1, 0, -5), meshVertex(1, 2, -5)};
    mesh.vertices[1].color0[0] = 1.0f;
    mesh.vertices[1].u = 1.0f;
    mesh.vertices[1].color1[3] = 0.0f;
    mesh.triangle(0, 1, 2);
    clip(mesh, {0});
    // The polygon is new(A,B), B, C, new(C,A); the new corners are numbered in that order.
    EXPECT_EQ(indices(), (std::vector<uint32_t>{3, 1, 2, 3, 2, 4}));
    EXPECT_EQ(WS->vertexCount, 5u);
    expectAt(drawn(3), -1, 0);
    expectAt(drawn(4), -1, 1);
    EXPECT_FLOAT_EQ(drawn(3).color0[0], 0.5f);
    EXPECT_FLOAT_EQ(drawn(3).tex0[0], 0.5f);
    EXPECT_FLOAT_EQ(drawn(3).color1[3], 0.5f);
    EXPECT_FLOAT_EQ(drawn(3).color0[3], 1.0f);
    EXPECT_EQ(drawn(3).reserved, 0.0f);
}

TEST_F(ClippingTest, NewVerticesFollowThoseOfEarlierTrianglesAndTheBase) {
    WS->vertexCount = 10;
    TestMesh mesh;
    mesh.vertices = {meshVertex(-3, 0, -5), meshVertex(1, 0, -5), meshVertex(1, 2, -5), meshVertex(0, 0.5f, -5)};
    mesh.triangle(0, 1, 2);
    mesh.triangle(3, 1, 2);  // wholly inside: accepted unchanged
    mesh.triangle(2, 0, 1);
    clip(mesh, {0});
    EXPECT_EQ(indices(), (std::vector<uint32_t>{14, 11, 12, 14, 12, 15, 13, 11, 12,
                                                16, 17, 11, 16, 11, 12}));
    EXPECT_EQ(WS->vertexCount, 18u);
    expectAt(drawn(16), -1, 1);
    expectAt(drawn(17), -1, 0);
}

// Triangles that leave nothing to draw: no index is written and no vertex appended.
TEST_F(ClippingTest, DroppedTrianglesLeaveNothingBehind) {
    struct DroppedCase {
        const char* name;
        float corners[3][2];  // x and y, at z = -5
        std::vector<uint8_t> planes;
    };
    const DroppedCase cases[] = {
        {"wholly outside a later plane", {{-3, -3}, {1, -3}, {1, -2}}, {0, 2}},
        {"vanishing after the second pass", {{-3, -3}, {0, -3}, {-3, 0}}, {0, 2}},
        {"two corners on the plane and one outside", {{-1, 0}, {-1, 2}, {-3, 1}}, {0}},
    };
    for (const DroppedCase& c : cases) {
        SCOPED_TRACE(c.name);
        WS->vertexCount = 0;
        WS->indexCount = 0;
        TestMesh mesh;
        for (const auto& corner : c.corners) mesh.vertices.push_back(meshVertex(corner[0], corner[1], -5));
        mesh.triangle(0, 1, 2);
        clip(mesh, c.planes);
        EXPECT_TRUE(indices().empty());
        EXPECT_EQ(WS->vertexCount, 3u);
    }
}

TEST_F(ClippingTest, ACornerOnThePlaneNextToAnOutsideOneComesBackAsANewVertex) {
    TestMesh mesh;
    mesh.vertices = {meshVertex(-1, 0, -5), meshVertex(1, 0, -5), meshVertex(-3, 2, -5)};
    mesh.triangle(0, 1, 2);
    clip(mesh, {0});
    EXPECT_EQ(indices(), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(WS->vertexCount, 5u);
    expectAt(drawn(3), -1, 1);
    expectAt(drawn(4), -1, 0);
}

TEST_F(ClippingTest, ACornerOfTheViewCutsAFiveSidedPolygon) {
    TestMesh mesh;
    mesh.vertices = {meshVertex(-2, 0.5f, -5), meshVertex(0.5f, 0.5f, -5), meshVertex(0.5f, -2, -5)};
    mesh.triangle(0, 1, 2);
    clip(mesh, {0, 2});
    // The corner (-1, -1) of the view lies outside the triangle: five corners, four of them new.
    EXPECT_EQ(WS->indexCount, 9u);
    EXPECT_EQ(WS->vertexCount, 3u + 4u);
    for (uint32_t index : indices()) {
        EXPECT_GE(drawn(index).x, -1.0f - 1e-6f);
        EXPECT_GE(drawn(index).y, -1.0f - 1e-6f);
    }
}

// A triangle through the eye, with the demo's frustum: after clipping nothing referenced lies
// nearer than the near plane, so the projection sees only finite, positive w.
TEST_F(CullingTest, GeometryThroughTheEyeIsCutAtTheNearPlane) {
    TestMesh mesh;
    mesh.vertices = {meshVertex(0, 0, 1), meshVertex(-1, 0, -3), meshVertex(1, 0, -3)};
    mesh.vertices[1].y = -0.2f;
    mesh.vertices[2].y = 0.2f;
    mesh.triangle(0, 1, 2);
    Sub* sub = mesh.finish();
    KOV_CheckBounding(sub);
    ASSERT_EQ(WS->cullState, 5);
    KOV_Transform(sub);
    KOV_ClipFrustum(sub);
    ASSERT_GT(WS->indexCount, 0u);
    for (uint32_t index : indices()) EXPECT_LE(drawn(index).z, -1.0f + 1e-5f) << "vertex " << index;
}

}  // namespace
