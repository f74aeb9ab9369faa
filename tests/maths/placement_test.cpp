#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/maths/maths_fixture.h"

namespace {

using Placement = MathsTest;

bool isIdentity(const float* m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}

class ViewAtTheOrigin : public MathsTest, public ::testing::WithParamInterface<float> {};

TEST_P(ViewAtTheOrigin, IsTheIdentityWhateverTheSeventhArgument) {
    KOV_SetViewMatrix(0, 0, 0, 0, 0, 0, GetParam());
    EXPECT_TRUE(isIdentity(WS->matrix->m));
    EXPECT_TRUE(isIdentity(WS->matrix->inverse));
}

INSTANTIATE_TEST_SUITE_P(Placement, ViewAtTheOrigin, ::testing::Values(1.0f, 0.0f, -7.5f, NAN));

TEST_F(Placement, ViewMovesTheWorldByMinusTheCameraPosition) {
    KOV_SetViewMatrix(0, 0, 5, 0, 0, 0, 1);
    expectExact(applyPoint(WS->matrix->m, {0, 0, 0}), {0, 0, -5});
    // The stored inverse takes the eye back to the camera position.
    expectExact(applyPoint(WS->matrix->inverse, {0, 0, 0}), {0, 0, 5});
    EXPECT_EQ(WS->stackDepth, 0);
}

TEST_F(Placement, ViewTurnsAboutYBeforeX) {
    // V = Rz.Rx.Ry.T: Y turns (1,0,0) to (0,0,-1), then X turns that to (0,1,0).
    // The other order would end at (0,0,-1).
    KOV_SetViewMatrix(0, 0, 0, kQuarterTurn, kQuarterTurn, 0, 1);
    expectNear(applyPoint(WS->matrix->m, {1, 0, 0}), {0, 1, 0}, 1e-6f);
}

TEST_F(Placement, ViewTurnsAboutXBeforeZ) {
    // V = Rz.Rx: X turns (0,0,1) to (0,-1,0), then Z turns that to (1,0,0).
    // The other order would end at (0,-1,0).
    KOV_SetViewMatrix(0, 0, 0, kQuarterTurn, 0, kQuarterTurn, 1);
    expectNear(applyPoint(WS->matrix->m, {0, 0, 1}), {1, 0, 0}, 1e-6f);
}

TEST_F(Placement, ViewTranslatesBeforeTurning) {
    // T first: the origin goes to (-1,0,0), then Y turns it to (0,0,1).
    // Turning first would leave it at (-1,0,0).
    KOV_SetViewMatrix(1, 0, 0, 0, kQuarterTurn, 0, 1);
    expectNear(applyPoint(WS->matrix->m, {0, 0, 0}), {0, 0, 1}, 1e-6f);
}

class ModelPlacement : public MathsTest {
protected:
    void SetUp() override {
        MathsTest::SetUp();
        kovLoadIdentity();
        kovPushMatrix();
        WS->lightCount = 1;
        WS->lights[0].invRadius = 1.0f / 1900.0f;
    }
};

TEST_F(ModelPlacement, DemoPlacementScalesThenMoves) {
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    expectExact(applyPoint(WS->matrix->m, {1, 0, 0}), {10, 0, -30});
}

TEST_F(ModelPlacement, CarriesTheLightIntoObjectSpace) {
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    const Light& light = WS->lights[0];
    EXPECT_EQ(light.localPosition[0], 0.0f);
    EXPECT_EQ(light.localPosition[1], 0.0f);
    // 3 up to the rounding of 1/det: the inverse is scaled by 1/1000 as a float.
    EXPECT_EQ(light.localPosition[2], std::nextafter(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(light.localInvRadius, 1.0f / 190.0f);
    EXPECT_EQ(light.localInvRadius, light.invRadius * 10.0f);
}

TEST_F(ModelPlacement, ConvertsEveryLightInUseWhateverItsTypeAndNoOther) {
    WS->lightCount = 3;
    for (int i = 0; i < 4; ++i) {
        WS->lights[i].position[0] = static_cast<float>(i);
        WS->lights[i].invRadius = 0.5f;
        WS->lights[i].type = i == 1 ? LIGHT_DYNAMIC : 0;
    }
    WS->lights[3].localInvRadius = -1.0f;
    KOV_SetModelMatrix(1, 0, 0, 0, 0, 0, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(WS->lights[i].localPosition[0], (static_cast<float>(i) - 1.0f) * 0.5f) << "light " << i;
        EXPECT_EQ(WS->lights[i].localInvRadius, 1.0f) << "light " << i;
    }
    EXPECT_EQ(WS->lights[3].localInvRadius, -1.0f);
}

TEST_F(ModelPlacement, QuarterTurnAboutYTakesZToX) {
    KOV_SetModelMatrix(0, 0, 0, 0, kQuarterTurn, 0, 1);
    expectNear(applyPoint(WS->matrix->m, {0, 0, 1}), {1, 0, 0}, 1e-6f);
}

TEST_F(ModelPlacement, TurnsAboutZThenXThenY) {
    // M = T.Ry.Rx.Rz.S: Z turns (1,0,0) to (0,1,0), X that to (0,0,1), Y that to (1,0,0).
    KOV_SetModelMatrix(0, 0, 0, kQuarterTurn, 0, kQuarterTurn, 1);
    expectNear(applyPoint(WS->matrix->m, {1, 0, 0}), {0, 0, 1}, 1e-6f);
    kovLoadIdentity();
    KOV_SetModelMatrix(0, 0, 0, kQuarterTurn, kQuarterTurn, kQuarterTurn, 1);
    expectNear(applyPoint(WS->matrix->m, {1, 0, 0}), {1, 0, 0}, 1e-6f);
}

TEST_F(ModelPlacement, MultipliesOntoTheViewAndKeepsTheStackDepth) {
    kovPopMatrix();
    KOV_SetViewMatrix(0, 0, 5, 0, 0, 0, 1);
    float viewInverse[16];
    std::memcpy(viewInverse, WS->matrix->inverse, sizeof viewInverse);

    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    EXPECT_EQ(WS->stackDepth, 0);
    EXPECT_EQ(WS->matrix, &WS->matrixStack[0]);
    expectExact(applyPoint(WS->matrix->m, {1, 0, 0}), {10, 0, -35});
    // The current inverse is not recomputed; the slot above holds M and its inverse.
    EXPECT_EQ(std::memcmp(WS->matrix->inverse, viewInverse, sizeof viewInverse), 0);
    const MatrixSlot& above = WS->matrixStack[1];
    expectExact(applyPoint(above.m, {1, 0, 0}), {10, 0, -30});
    expectNear(applyPoint(above.inverse, {10, 0, -30}), {1, 0, 0}, 1e-6f);
}

TEST_F(ModelPlacement, ZeroScaleSaysNoAndNoLightReachesTheModel) {
    testing::internal::CaptureStdout();
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO\n");
    for (float value : WS->lights[0].localPosition) EXPECT_TRUE(std::isnan(value));
}

// Without a free slot above the current one the placement would overwrite the caller's
// matrix; it leaves everything as it was instead.
TEST_F(ModelPlacement, WithoutAFreeSlotAboveChangesNothing) {
    for (int i = 0; i < 40; ++i) kovPushMatrix();
    ASSERT_EQ(WS->stackDepth, 31);
    kovTranslate(1, 2, 3);
    WorkSpace before;
    std::memcpy(&before, WS, sizeof before);
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    EXPECT_EQ(std::memcmp(&before, WS, sizeof before), 0);

    kovPopMatrix();
    kovMatrixMode(1);
    std::memcpy(&before, WS, sizeof before);
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    EXPECT_EQ(std::memcmp(&before, WS, sizeof before), 0);
}

TEST_F(ModelPlacement, WorksFromTheDeepestUsableSlot) {
    while (WS->stackDepth < 30) kovPushMatrix();
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    EXPECT_EQ(WS->stackDepth, 30);
    expectExact(applyPoint(WS->matrix->m, {1, 0, 0}), {10, 0, -30});
}

// A light placed at (i1, -i0, 0) gives x' = i0*i1 + i1*(-i0): exactly 0 when each product is
// rounded on its own.
TEST_F(ModelPlacement, LightProductsAreRoundedOneByOne) {
    KOV_SetModelMatrix(0, 0, 0, 0, 0, 0.3f, 1);
    const float* inverse = WS->matrixStack[2].inverse;
    WS->lights[0].position[0] = inverse[1];
    WS->lights[0].position[1] = -inverse[0];
    ASSERT_NE(inverse[0] * inverse[1], 0.0f);
    kovLoadIdentity();
    KOV_SetModelMatrix(0, 0, 0, 0, 0, 0.3f, 1);
    EXPECT_EQ(WS->lights[0].localPosition[0], 0.0f);
}

}  // namespace
