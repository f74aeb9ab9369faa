/*
 * Runs batches through KOV_RenderBatch and checks both the vertices it leaves behind and the
 * rasterizer calls it makes. Some tests write eye-space vertices straight into the workspace,
 * while others send a mesh through KOV_RenderSub, which culls and clips it first. A batch projects
 * its vertices in place, takes a full or a short colour path, sets its states and draws only if
 * indices are left. It then sets both counts to zero, so a test that runs several batches has to
 * write its vertices again for each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/batchs.h"
#include "render/particles.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/recording_warp3d.h"

namespace {

class BatchTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->context = raster_.context();
        setTextures(raster_, 2);
        // The last argument is the normal map: 0 for none, a positive texture number for one that
        // loaded, -1 for one that failed. Only the positive one leads to the full colour path.
        setMaterial(0, 0, 0);   // plain
        setMaterial(1, 0, 1);   // normal-mapped
        setMaterial(2, 0, -1);  // its normal map failed to load
    }
    // Writes only the position and leaves the other fields of the vertex as they were. The count
    // grows to cover the index and never shrinks, so writing vertex 2 first makes it 3.
    DrawVertex& eyeVertex(uint32_t i, float x, float y, float z) {
        DrawVertex& v = drawn(i);
        v.x = x;
        v.y = y;
        v.z = z;
        if (i >= WS->vertexCount) WS->vertexCount = i + 1;
        return v;
    }

    RecordingWarp3D raster_;
};

TEST_F(BatchTest, MapsTheEyeAxisToTheCentreAndTheBoundsToTheEdges) {
    eyeVertex(0, 0, 0, -5);
    eyeVertex(1, -1.7777778f, 1, -1);     // top-left corner of the view at the near distance
    // The view widens with distance, so at 3 units the edges lie at three times the near bounds: x
    // = 5.33 and y = -3.
    eyeVertex(2, 1.7777778f * 3, -3, -3);  // bottom-right corner, farther away
    KOV_RenderBatch();
    EXPECT_FLOAT_EQ(drawn(0).x, kWidth / 2.0f);
    EXPECT_FLOAT_EQ(drawn(0).y, kHeight / 2.0f);
    EXPECT_NEAR(drawn(1).x, 0.0f, 1e-3f);
    EXPECT_NEAR(drawn(1).y, 0.0f, 1e-3f);
    // Screen y runs downwards, so the bottom edge of the view lands on kHeight and the top edge on
    // 0.
    EXPECT_NEAR(drawn(2).x, kWidth, 1e-3f);
    EXPECT_NEAR(drawn(2).y, kHeight, 1e-3f);
}

TEST_F(BatchTest, AnOffCentreFrustumShiftsTheMapping) {
    kovFrustum(-1, 3, -2, 1, 2, 100);  // at z = -2 the view spans x in [-1, 3], y in [-2, 1]
    eyeVertex(0, -1, 1, -2);
    // The middle of the view at this distance: (-1 + 3) / 2 = 1 and (-2 + 1) / 2 = -0.5.
    eyeVertex(1, 1, -0.5f, -2);
    // Twice the near distance doubles the bounds, so the bottom-right corner moves from (3, -2) to
    // (6, -4).
    eyeVertex(2, 6, -4, -4);
    KOV_RenderBatch();
    EXPECT_NEAR(drawn(0).x, 0.0f, 1e-3f);
    EXPECT_NEAR(drawn(0).y, 0.0f, 1e-3f);
    EXPECT_NEAR(drawn(1).x, kWidth / 2.0f, 1e-3f);
    EXPECT_NEAR(drawn(1).y, kHeight / 2.0f, 1e-3f);
    EXPECT_NEAR(drawn(2).x, kWidth, 1e-3f);
    EXPECT_NEAR(drawn(2).y, kHeight, 1e-3f);
}

// Depth is 0.5 + ztrick / distance. With ztrick 0.5, distances 1 and 2 give 1.0 and 0.75; with
// -0.5 they give 0.0 and 0.25. The two signs thus use opposite halves of the depth range, and both
// approach 0.5 far away.
TEST_F(BatchTest, DepthAndPerspectiveCoordinatesOnAlternateFrames) {
    const struct {
        float ztrick, depthAt1, depthAt2;
    } frames[] = {{0.5f, 1.0f, 0.75f}, {-0.5f, 0.0f, 0.25f}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.ztrick);
        ztrick = frame.ztrick;
        eyeVertex(0, 0, 0, -1).tex0[0] = 0.25f;
        drawn(0).tex0[1] = 0.75f;
        eyeVertex(1, 0, 0, -2);
        KOV_RenderBatch();
        EXPECT_EQ(drawn(0).z, frame.depthAt1);
        EXPECT_EQ(drawn(1).z, frame.depthAt2);
        // The third texture coordinate is 1 / distance, which perspective correction needs. The
        // second set is filled from the first, so the test writes only tex0.
        EXPECT_EQ(drawn(0).tex0[2], 1.0f);
        EXPECT_EQ(drawn(1).tex0[2], 0.5f);
        EXPECT_EQ(drawn(0).tex1[0], 0.25f);
        EXPECT_EQ(drawn(0).tex1[1], 0.75f);
        EXPECT_EQ(drawn(1).tex1[2], 0.5f);
    }
}

// Both lists need as many values as the vertex's colour arrays hold, because the copy takes its
// size from the arrays.
void setColours(DrawVertex& v, std::vector<float> c0, std::vector<float> c1) {
    std::memcpy(v.color0, c0.data(), sizeof(v.color0));
    std::memcpy(v.color1, c1.data(), sizeof(v.color1));
}

// The first colour goes from -1..1 to 0..1 by halving and adding 0.5, then is clamped: -1 gives 0,
// 3 gives 2 and so 1, 0.5 gives 0.75. The second is only clamped, so 0.3 stays. The fourth
// component of both is left alone, even out of range.
TEST_F(BatchTest, TheFullPathRemapsTheLightVectorAndClampsBothColours) {
    WS->currentMaterial = 1;
    setColours(eyeVertex(0, 0, 0, -5), {-1.0f, 3.0f, 0.5f, 2.0f}, {-0.5f, 1.5f, 0.3f, -4.0f});
    KOV_RenderBatch();
    const DrawVertex& v = drawn(0);
    EXPECT_EQ(v.color0[0], 0.0f);
    EXPECT_EQ(v.color0[1], 1.0f);
    EXPECT_EQ(v.color0[2], 0.75f);
    EXPECT_EQ(v.color0[3], 2.0f);
    EXPECT_EQ(v.color1[0], 0.0f);
    EXPECT_EQ(v.color1[1], 1.0f);
    EXPECT_EQ(v.color1[2], 0.3f);
    EXPECT_EQ(v.color1[3], -4.0f);
}

// A loaded normal map isn't enough for the full path: particles take the short one even with such
// a material. The input colours are out of range, so any clamping would show.
TEST_F(BatchTest, TheShortPathLeavesTheColours) {
    const struct {
        const char* name;
        uint32_t material;
        uint8_t particles;
    } cases[] = {{"plain mesh", 0, 0},
                 {"particles with a normal map", 1, 1},
                 {"no such material", 77, 0},
                 {"a normal map that failed to load", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WS->currentMaterial = c.material;
        PAR = c.particles;
        setColours(eyeVertex(0, 0, 0, -5), {-1.0f, 3.0f, 0.5f, 2.0f}, {-0.5f, 1.5f, 0.3f, -4.0f});
        KOV_RenderBatch();
        // PAR is a global, so it is reset before the checks and can't leak into the next case.
        PAR = 0;
        EXPECT_EQ(drawn(0).color0[0], -1.0f);
        EXPECT_EQ(drawn(0).color0[1], 3.0f);
        EXPECT_EQ(drawn(0).color1[0], -0.5f);
        EXPECT_EQ(drawn(0).color1[1], 1.5f);
    }
}

// The calls of a batch up to the draw. Drawing is left out because it depends on whether there are
// indices.
const std::vector<std::string> kBatchCalls = {
    "W3D_SetState", "W3D_SetBlendMode", "W3D_SetState", "W3D_SetState",
    "W3D_InterleavedArray", "W3D_BindTexture", "W3D_SetTextureBlendTags",
};

// Reads the first four calls by position, so it relies on the order in kBatchCalls. Particles add
// their colour to what is behind them and leave the depth buffer unwritten, while a mesh blends by
// alpha and writes depth.
void expectStates(const RecordingWarp3D& raster, bool particles) {
    ASSERT_GE(raster.calls.size(), 4u);
    const uint32_t on = W3D_ENABLE, off = W3D_DISABLE;
    EXPECT_EQ(raster.calls[0].args, (std::vector<uintptr_t>{W3D_BLENDING, on}));
    EXPECT_EQ(raster.calls[1].args,
              (std::vector<uintptr_t>{W3D_SRC_ALPHA, particles ? W3D_ONE : W3D_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(raster.calls[2].args, (std::vector<uintptr_t>{W3D_SPECULAR, particles ? off : on}));
    EXPECT_EQ(raster.calls[3].args, (std::vector<uintptr_t>{W3D_ZBUFFERUPDATE, particles ? off : on}));
}

TEST_F(BatchTest, AMeshBatchSetsItsStatesBindsAndDrawsOnce) {
    for (uint32_t i = 0; i < 3; i++) eyeVertex(i, float(i), 0, -5);
    const uint32_t list[] = {0, 1, 2};
    std::memcpy(WS->indices, list, sizeof(list));
    WS->indexCount = 3;
    KOV_RenderBatch();

    std::vector<std::string> expected = kBatchCalls;
    expected.push_back("W3D_DrawElements");
    EXPECT_EQ(raster_.names(), expected);
    expectStates(raster_, false);
    const RasterCall& draw = raster_.calls.back();
    // The indices are passed as the workspace's own array, without a copy.
    EXPECT_EQ(draw.args, (std::vector<uintptr_t>{W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 3,
                                                 reinterpret_cast<uintptr_t>(WS->indices)}));
    EXPECT_EQ(draw.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(WS->vertexCount, 0u);
    EXPECT_EQ(WS->indexCount, 0u);
}

TEST_F(BatchTest, ABatchWithNoTrianglesLeftStillBindsButDoesNotDraw) {
    TestMesh mesh;  // straddles the left plane, and its one triangle lies wholly outside it
    // At distance 5 the left edge lies near x = -8.9. The fourth vertex, used by no triangle, is
    // inside it and keeps the sub from being culled whole.
    mesh.vertices = {meshVertex(-30, 0, -5), meshVertex(-29, 1, -5), meshVertex(-29, 0, -5), meshVertex(0, 0, -5)};
    mesh.triangle(0, 1, 2);
    KOV_RenderSub(mesh.finish());
    EXPECT_EQ(raster_.names(), kBatchCalls);
    expectStates(raster_, false);
    EXPECT_EQ(WS->vertexCount, 0u);
    EXPECT_EQ(WS->indexCount, 0u);
}

// Without a vertex inside the view the sub is dropped before its material is taken over, so
// material 1 stays current although the sub asks for 0.
TEST_F(BatchTest, ACulledSubMakesNoRasterizerCallAndKeepsTheMaterial) {
    WS->currentMaterial = 1;
    TestMesh mesh;
    mesh.vertices = {meshVertex(-30, 0, -5), meshVertex(-29, 1, -5), meshVertex(-29, 0, -5)};
    mesh.triangle(0, 1, 2);
    Sub* sub = mesh.finish();
    sub->material = 0;
    KOV_RenderSub(sub);
    EXPECT_TRUE(raster_.calls.empty());
    EXPECT_EQ(WS->currentMaterial, 1u);
    EXPECT_EQ(WS->vertexCount, 0u);
    EXPECT_EQ(drawn(0).x, 0.0f);  // nothing transformed
}

TEST_F(BatchTest, ASubGoesThroughEveryStageIntoOneDraw) {
    WS->lightCount = 1;
    WS->lights[0].type = LIGHT_DYNAMIC;
    WS->lights[0].intensity = 1.0f;
    WS->lights[0].localPosition[2] = 10.0f;
    kovTranslate(0, 0, -10);
    TestMesh mesh;  // one triangle inside, one cut by the left plane
    mesh.vertices = {meshVertex(0, 0, 0), meshVertex(1, 0, 0), meshVertex(0, 1, 0), meshVertex(-40, 0, 0)};
    mesh.triangle(0, 1, 2);
    mesh.triangle(3, 1, 2);
    Sub* sub = mesh.finish();
    sub->material = 1;
    KOV_RenderSub(sub);
    EXPECT_EQ(WS->currentMaterial, 1u);
    const RasterCall* draw = raster_.find("W3D_DrawElements");
    ASSERT_NE(draw, nullptr);
    // At distance 10 the left edge is near x = -17.8, so only the vertex at -40 is cut off. The
    // quadrilateral that remains makes two triangles: 3 + 6 = 9 indices.
    EXPECT_EQ(draw->indices.size(), 9u);  // the inside triangle, the cut one as a quadrilateral
    EXPECT_EQ(std::vector<uint32_t>(draw->indices.begin(), draw->indices.begin() + 3),
              (std::vector<uint32_t>{0, 1, 2}));
    // Vertex 0 faces the light 10 units away: lit, remapped into the colour range, on screen.
    EXPECT_GT(drawn(0).color0[2], 0.5f);
    EXPECT_FLOAT_EQ(drawn(0).x, kWidth / 2.0f);
    // The vertex is 10 units away and ztrick is 0.5, which gives a depth of 0.55.
    EXPECT_FLOAT_EQ(drawn(0).z, 0.5f * 0.1f + 0.5f);
    EXPECT_EQ(WS->vertexCount, 0u);
}

}  // namespace
