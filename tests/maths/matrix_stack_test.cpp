/*
 * Checks the matrix stack by pushing, popping, freezing it and multiplying onto the current
 * matrix. The fixture hands each test a zero-filled workspace in mode 0, so a test that builds up
 * a transformation loads the identity first: anything multiplied onto zeros stays zero. Results
 * are read straight from the slots, or by sending a point through the matrix. Most comparisons are
 * exact, because the order of the sums and the rounding of single products are part of what is
 * being held fixed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "tests/maths/maths_fixture.h"

namespace {

using MatrixStack = MathsTest;

// Depth, stackTop and matrix are stored separately, so a push or pop that moved one and forgot
// another is caught here.
void expectTopAt(unsigned depth) {
    EXPECT_EQ(WS->stackDepth, depth);
    EXPECT_EQ(WS->stackTop, &WS->matrixStack[depth]);
    EXPECT_EQ(WS->matrix, &WS->matrixStack[depth]);
}

// Sixteen consecutive values make each element distinct, so a swapped or skipped one shows: from
// 17 they run 17 to 32, all exact as floats.
void fill(float* values, float first) {
    for (int i = 0; i < 16; ++i) values[i] = first + static_cast<float>(i);
}

TEST_F(MatrixStack, StartsOnSlotZeroHoldingZeros) {
    expectTopAt(0);
    for (float value : WS->matrixStack[0].m) EXPECT_EQ(value, 0.0f);
}

// Slots 0 to 31 are usable. The 32nd push must move nothing, or the pointers would leave the
// array.
TEST_F(MatrixStack, ThirtyOnePushesReachTheDeepestSlotAndTheNextIsIgnored) {
    for (unsigned depth = 1; depth <= 31; ++depth) {
        kovPushMatrix();
        expectTopAt(depth);
    }
    kovPushMatrix();
    expectTopAt(31);
}

TEST_F(MatrixStack, PopAtTheBottomIsIgnored) {
    kovPopMatrix();
    expectTopAt(0);
    kovPushMatrix();
    kovPopMatrix();
    kovPopMatrix();
    expectTopAt(0);
}

// Only m is carried up. Code that needs the inverse in a pushed slot has to compute it there.
TEST_F(MatrixStack, PushCopiesTheMatrixButNotTheInverse) {
    fill(WS->matrixStack[0].m, 1.0f);
    fill(WS->matrixStack[0].inverse, 100.0f);
    kovPushMatrix();
    EXPECT_EQ(std::memcmp(WS->matrixStack[1].m, WS->matrixStack[0].m, sizeof(float[16])), 0);
    for (float value : WS->matrixStack[1].inverse) EXPECT_EQ(value, 0.0f);

    // A later push onto the same slot still finds the inverse that slot last held.
    fill(WS->matrixStack[1].inverse, 200.0f);
    // Neither call writes an inverse, so slot 1 still starts with 200; a copy from slot 0 would
    // show 100.
    kovPopMatrix();
    kovPushMatrix();
    EXPECT_EQ(WS->matrix->inverse[0], 200.0f);
}

// The translation went into slot 1 alone. Had it reached slot 0, the point would come out as (6,
// 7, 8).
TEST_F(MatrixStack, PopRestoresTheSlotBelowUntouched) {
    kovLoadIdentity();
    kovPushMatrix();
    kovTranslate(5, 6, 7);
    kovPopMatrix();
    expectTopAt(0);
    expectExact(applyPoint(WS->matrix->m, {1, 1, 1}), {1, 1, 1});
}

// The caller must supply room for 32 floats: m fills the first 16 and the inverse the rest, so
// out[i] is i + 1 throughout.
TEST_F(MatrixStack, GetMatrixGivesTheMatrixThenTheInverse) {
    fill(WS->matrix->m, 1.0f);
    fill(WS->matrix->inverse, 17.0f);
    float out[32];
    kovGetMatrix(out);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], static_cast<float>(i + 1));
}

TEST_F(MatrixStack, AFrozenStackIgnoresPushAndPopButNotTheMatrixOperations) {
    kovPushMatrix();
    kovPushMatrix();
    kovMatrixMode(1);
    kovPushMatrix();
    expectTopAt(2);
    kovPopMatrix();
    expectTopAt(2);

    // Matrix operations write through WS->matrix, which mode 1 leaves on slot 2.
    kovLoadIdentity();
    kovTranslate(1, 2, 3);
    expectExact(applyPoint(WS->matrixStack[2].m, {0, 0, 0}), {1, 2, 3});

    // kovSetMatrix does nothing while frozen; mode 0 follows the top again.
    WS->matrix = &WS->matrixStack[0];
    kovSetMatrix();
    EXPECT_EQ(WS->matrix, &WS->matrixStack[0]);
    kovMatrixMode(0);
    expectTopAt(2);
}

TEST_F(MatrixStack, LoadIdentityLeavesTheInverse) {
    fill(WS->matrix->inverse, 1.0f);
    kovLoadIdentity();
    // In a 4 x 4 array stored by rows the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(WS->matrix->m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_EQ(WS->matrix->inverse[0], 1.0f);
    EXPECT_EQ(WS->matrix->inverse[15], 16.0f);
}

// The product is T.S, so (1,1,1) is doubled to (2,2,2) and then moved to (3,4,5). The reverse
// order would give (4,6,8).
TEST_F(MatrixStack, TheTransformationGivenLastActsFirst) {
    kovLoadIdentity();
    kovTranslate(1, 2, 3);
    kovScale(2, 2, 2);
    expectExact(applyPoint(WS->matrix->m, {1, 1, 1}), {3, 4, 5});
}

// The elements are compared directly because applyPoint never reads the fourth row. Element (0, 0)
// is 1*17 + 2*21 + 3*25 + 4*29 = 250; with the factors swapped it would be 538.
TEST_F(MatrixStack, MultiplicationIsRowMajorOnTheRightIncludingTheFourthRow) {
    float a[16], b[16];
    fill(a, 1.0f);
    fill(b, 17.0f);
    std::memcpy(WS->matrix->m, a, sizeof a);
    kovMultMatrix(b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float expected = 0.0f;  // small integers: exact in any order
            for (int k = 0; k < 4; ++k) expected += a[4 * r + k] * b[4 * k + c];
            EXPECT_EQ(WS->matrix->m[4 * r + c], expected) << "element (" << r << ", " << c << ")";
        }
}

TEST_F(MatrixStack, SumsAreFormedLeftToRight) {
    kovLoadIdentity();
    // Row 0 becomes (1, 1, 1, 0), so the new element 0 is just the sum of b's first column. Near
    // 1e8 neighbouring floats are 8 apart, too coarse to keep the added 1.
    WS->matrix->m[0] = WS->matrix->m[1] = WS->matrix->m[2] = 1.0f;
    float b[16] = {};
    b[0] = 1e8f;
    b[4] = 1.0f;
    b[8] = -1e8f;
    kovMultMatrix(b);
    // (1e8 + 1) rounds back to 1e8 before -1e8 is added; any other order would give 1.
    EXPECT_EQ(WS->matrix->m[0], 0.0f);
}

// Source and destination are the same array here. Moving twice by (1,2,3) takes the origin to
// (2,4,6).
TEST_F(MatrixStack, MultiplyingByItselfSquares) {
    kovLoadIdentity();
    kovTranslate(1, 2, 3);
    kovMultMatrix(WS->matrix->m);
    expectExact(applyPoint(WS->matrix->m, {0, 0, 0}), {2, 4, 6});
}

struct RotationCase {
    const char* name;
    void (*rotate)(float);
    Vector from, to;
    friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
};

class QuarterTurn : public MathsTest, public ::testing::WithParamInterface<RotationCase> {};

// The tolerance is needed because the cosine of kQuarterTurn is about -4.4e-8, not 0. The second
// rotation multiplies onto the first without a reload, so the two together must cancel.
TEST_P(QuarterTurn, IsCounterClockwiseLookingDownThePositiveAxis) {
    kovLoadIdentity();
    GetParam().rotate(kQuarterTurn);
    expectNear(applyPoint(WS->matrix->m, GetParam().from), GetParam().to, 1e-7f);
    // The other way round undoes it.
    GetParam().rotate(-kQuarterTurn);
    expectNear(applyPoint(WS->matrix->m, GetParam().from), GetParam().from, 1e-7f);
}

// The cases follow the cycle x to y, y to z, z to x; a flipped sign in one rotation would send its
// point to the negative axis.
INSTANTIATE_TEST_SUITE_P(MatrixStack, QuarterTurn,
                         ::testing::Values(RotationCase{"Z", kovRotateZ, {1, 0, 0}, {0, 1, 0}},
                                           RotationCase{"X", kovRotateX, {0, 1, 0}, {0, 0, 1}},
                                           RotationCase{"Y", kovRotateY, {0, 0, 1}, {1, 0, 0}}),
                         ByName());

// kQuarterTurn lies slightly above the true quarter turn, so its cosine is a tiny negative number.
// Snapping it to zero would change the result.
TEST_F(MatrixStack, AQuarterTurnLeavesTheCosineOfTheFloatAngle) {
    kovLoadIdentity();
    kovRotateZ(kQuarterTurn);
    const Vector p = applyPoint(WS->matrix->m, {1, 0, 0});
    EXPECT_NE(p.x, 0.0f);
    EXPECT_EQ(p.x, -4.37113883e-08f);
    EXPECT_EQ(p.y, 1.0f);
}

// 0.1*0.7 + 0.7*(-0.1): two equal rounded products cancel; fused, they would not.
TEST_F(MatrixStack, ProductsAreRoundedOneByOne) {
    kovLoadIdentity();
    WS->matrix->m[0] = 0.1f;
    WS->matrix->m[1] = 0.7f;
    float b[16] = {};
    // These two form b's first column against row 0 of the matrix; the identity's zeros in m[2]
    // and m[3] add nothing to the sum.
    b[0] = 0.7f;
    b[4] = -0.1f;
    kovMultMatrix(b);
    EXPECT_EQ(WS->matrix->m[0], 0.0f);
}

}  // namespace
