/*
 * Follows particles through KOV_TransformParticle, which turns an entry into a square of four
 * vertices and two triangles in the workspace buffers, and KOV_RenderParticle, which also sets the
 * blending state, binds the material, projects and draws. A set fills the buffers from their
 * start, so counts left by an earlier batch are discarded rather than added to. The raster calls
 * go to a recorder, where their order, arguments and indices can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/batchs.h"
#include "render/particles.h"
#include "render/transform.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/recording_warp3d.h"

namespace {

class ParticleTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->context = raster_.context();
        setTextures(raster_, 2);
        setMaterial(2, 0, 1);  // even a normal-mapped material draws particles unremapped
    }
    // The Particle points into the vector's storage, so the vector must outlive it and not grow
    // meanwhile. The last value is the material number filled in SetUp.
    Particle set(std::vector<ParticleEntry>& entries) {
        return Particle{entries.data(), static_cast<uint32_t>(entries.size()), 2};
    }
    void expectCorner(uint32_t i, float x, float y) {
        EXPECT_NEAR(drawn(i).x, x, 1e-6f) << "corner " << i;
        EXPECT_NEAR(drawn(i).y, y, 1e-6f) << "corner " << i;
    }

    RecordingWarp3D raster_;
};

// The colours -0.25 and 2 lie outside 0 to 1, so a clamp anywhere on the way would show.
ParticleEntry entry(float x, float y, float z, float size, float angle) {
    return ParticleEntry{x, y, z, size, angle, 0.9f, 0.5f, -0.25f, 2.0f};
}

// An entry's size is the distance from centre to corner, not the side: size 1 puts the corners
// 0.7071 away on each axis, as 0.7071 squared twice adds up to 1.
const float kHalf = 0.70710677f;

TEST_F(ParticleTest, AnUprightSquareAroundTheCentre) {
    std::vector<ParticleEntry> entries = {entry(0, 0, -10, 1, 0)};
    Particle p = set(entries);
    KOV_TransformParticle(&p);
    expectCorner(0, -kHalf, kHalf);
    expectCorner(1, kHalf, kHalf);
    expectCorner(2, kHalf, -kHalf);
    expectCorner(3, -kHalf, -kHalf);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(drawn(i).z, -10.0f);
        EXPECT_EQ(drawn(i).tex0[0], uv[i][0]);
        EXPECT_EQ(drawn(i).tex0[1], uv[i][1]);
        EXPECT_EQ(drawn(i).color0[0], 0.9f);
        EXPECT_EQ(drawn(i).color0[3], 2.0f);
    }
}

TEST_F(ParticleTest, TheAngleTurnsTheSquareCounterClockwise) {
    std::vector<ParticleEntry> entries = {entry(0, 0, -10, 2, 1.5707964f)};
    Particle p = set(entries);
    KOV_TransformParticle(&p);
    // A quarter turn takes (x, y) to (-y, x), so at size 2 corner 0 goes from (-1.414, 1.414) to
    // (-1.414, -1.414).
    expectCorner(0, -2 * kHalf, -2 * kHalf);
    expectCorner(1, -2 * kHalf, 2 * kHalf);
}

TEST_F(ParticleTest, CentresGoThroughTheCurrentMatrix) {
    kovTranslate(5, 0, -20);
    std::vector<ParticleEntry> entries = {entry(1, 2, 3, 1, 0)};
    Particle p = set(entries);
    KOV_TransformParticle(&p);
    // The matrix moves the centre (1, 2, 3) to (6, 2, -17), and the corner offsets are measured
    // from there.
    expectCorner(0, 6 - kHalf, 2 + kHalf);
    EXPECT_EQ(drawn(0).z, -17.0f);
}

TEST_F(ParticleTest, TwoParticlesFillTheBuffersFromTheirStart) {
    WS->vertexCount = 9;
    WS->indexCount = 5;
    std::vector<ParticleEntry> entries = {entry(0, 0, -10, 1, 0), entry(1, 1, -10, 1, 0)};
    Particle p = set(entries);
    KOV_TransformParticle(&p);
    EXPECT_EQ(WS->vertexCount, 8u);
    // The two triangles of a square share the diagonal from corner 0 to corner 2; the second
    // particle repeats the pattern four vertices further on.
    EXPECT_EQ(indices(), (std::vector<uint32_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
}

TEST_F(ParticleTest, AnEmptySetDrawsNothing) {
    WS->vertexCount = 3;
    std::vector<ParticleEntry> entries;
    Particle p = set(entries);
    KOV_RenderParticle(&p);
    EXPECT_EQ(raster_.find("W3D_DrawElements"), nullptr);
    // Both counts end at zero even without entries, so the 3 vertices left over cannot reach a
    // later draw.
    EXPECT_EQ(WS->vertexCount, 0u);
    EXPECT_EQ(WS->indexCount, 0u);
}

TEST_F(ParticleTest, ABatchIsAddedWithoutSpecularOrDepthWrite) {
    std::vector<ParticleEntry> entries = {entry(0, 0, -10, 1, 0)};
    Particle p = set(entries);
    KOV_RenderParticle(&p);
    EXPECT_EQ(PAR, 0);
    EXPECT_EQ(WS->currentMaterial, 2u);
    const std::vector<std::string> expected = {
        "W3D_SetState",         "W3D_SetBlendMode", "W3D_SetState",    "W3D_SetState",
        "W3D_InterleavedArray", "W3D_BindTexture",  "W3D_BindTexture", "W3D_SetTextureBlendTags",
        "W3D_DrawElements",
    };
    // The whole list is compared, so an extra call or a state set after the draw fails. Two
    // textures are bound because material 2 has a normal map.
    ASSERT_EQ(raster_.names(), expected);
    EXPECT_EQ(raster_.calls[0].args, (std::vector<uintptr_t>{W3D_BLENDING, W3D_ENABLE}));
    EXPECT_EQ(raster_.calls[1].args, (std::vector<uintptr_t>{W3D_SRC_ALPHA, W3D_ONE}));
    EXPECT_EQ(raster_.calls[2].args, (std::vector<uintptr_t>{W3D_SPECULAR, W3D_DISABLE}));
    EXPECT_EQ(raster_.calls[3].args, (std::vector<uintptr_t>{W3D_ZBUFFERUPDATE, W3D_DISABLE}));
    EXPECT_EQ(raster_.calls.back().indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    // Projected, but the colours stay as the particle gave them.
    EXPECT_FLOAT_EQ(drawn(0).x, kWidth / 2.0f - kHalf / 10 * (kWidth / (2 * 1.7777778f)));
    EXPECT_EQ(drawn(0).color0[2], -0.25f);
    EXPECT_EQ(drawn(0).color0[3], 2.0f);
}

}  // namespace

namespace {

TEST_F(ParticleTest, ASetLargerThanTheBuffersDrawsTheParticlesThatFit) {
    std::vector<ParticleEntry> entries(kCapacity / 4 + 10, entry(0, 0, -10, 1, 0));
    Particle p = set(entries);
    KOV_TransformParticle(&p);
    // With a capacity of 4096, 682 particles take 4092 indices and one more would need 4098,
    // though their 2728 vertices leave room. The last particle is left out whole, not cut to one
    // triangle.
    EXPECT_EQ(WS->vertexCount, 4 * (kCapacity / 6));  // six indices a particle run out first
    EXPECT_EQ(WS->indexCount, 6 * (kCapacity / 6));
}

}  // namespace
