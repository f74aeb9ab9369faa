// However large the model, the pipeline never writes past the buffers the workspace was
// opened with (the fixture's buffers are exactly that size, so a sanitizer build sees any).
#include <gtest/gtest.h>

#include "render/batchs.h"
#include "render/clipping.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/recording_warp3d.h"

namespace {

class Capacity : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->context = raster_.context();
        setMaterial(0, 0, 0);
    }

    // A strip of triangles in front of the eye, each with one corner left of the view
    // when crossLeft is set, so that every one is cut into a quadrilateral.
    TestMesh strip(uint32_t triangles, bool crossLeft) {
        TestMesh mesh;
        for (uint32_t t = 0; t < triangles; t++) {
            const float y = -0.5f + float(t % 100) * 0.01f;
            mesh.vertices.push_back(meshVertex(crossLeft ? -30.0f : -1.0f, y, -10));
            mesh.vertices.push_back(meshVertex(1, y, -10));
            mesh.vertices.push_back(meshVertex(0, y + 0.5f, -10));
            mesh.triangle(float(3 * t), float(3 * t + 1), float(3 * t + 2));
        }
        return mesh;
    }

    RecordingWarp3D raster_;
};

// Said once per workspace, not every frame.
TEST_F(Capacity, APieceLargerThanTheBuffersIsNotDrawn) {
    TestMesh mesh = strip(kCapacity / 3 + 1, false);  // its vertices alone overflow
    Sub* sub = mesh.finish();
    testing::internal::CaptureStderr();
    KOV_RenderSub(sub);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit"), std::string::npos);
    testing::internal::CaptureStderr();
    KOV_RenderSub(sub);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(raster_.calls.empty());
    EXPECT_EQ(WS->vertexCount, 0u);
    EXPECT_EQ(WS->indexCount, 0u);
}

TEST_F(Capacity, ClippingLeavesOutThePiecesThatNoLongerFit) {
    // 1000 triangles fit as they are (3000 indices, 3000 vertices), but cut into quads they
    // would need 6000 indices and 2000 more vertices.
    TestMesh mesh = strip(1000, true);
    Sub* sub = mesh.finish();
    KOV_CheckBounding(sub);
    ASSERT_EQ(WS->cullState, 1);
    KOV_RenderSub(sub);
    const RasterCall* draw = raster_.find("W3D_DrawElements");
    ASSERT_NE(draw, nullptr);
    const uint32_t drawn = uint32_t(draw->indices.size());
    EXPECT_LE(drawn, kCapacity);
    EXPECT_EQ(drawn % 6, 0u) << "whole quads only";
    // The vertices appended stop at the buffer's end: 3000 own, at most 1096 new.
    EXPECT_EQ(drawn / 6, (kCapacity - 3000) / 2);
    for (uint32_t index : draw->indices) ASSERT_LT(index, kCapacity);
}

}  // namespace
