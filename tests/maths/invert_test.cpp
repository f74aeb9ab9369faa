#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/maths/maths_fixture.h"

namespace {

using Inversion = MathsTest;

std::string invertCapturingOutput() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(kovMatrixInvert(), 1);
    return testing::internal::GetCapturedStdout();
}

TEST_F(Inversion, IdentityGivesIdentitySilently) {
    kovLoadIdentity();
    EXPECT_EQ(invertCapturingOutput(), "");
    EXPECT_EQ(std::memcmp(WS->matrix->inverse, WS->matrix->m, sizeof(float[16])), 0);
}

TEST_F(Inversion, TranslationInvertsToTheOppositeTranslation) {
    kovLoadIdentity();
    kovTranslate(1, 2, 3);
    EXPECT_EQ(invertCapturingOutput(), "");
    const float* inv = WS->matrix->inverse;
    for (int i = 0; i < 16; ++i) {
        if (i == 3 || i == 7 || i == 11) continue;
        EXPECT_EQ(inv[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
    EXPECT_EQ(inv[3], -1.0f);
    EXPECT_EQ(inv[7], -2.0f);
    EXPECT_EQ(inv[11], -3.0f);
}

class RotationInverse : public MathsTest, public ::testing::WithParamInterface<float> {};

TEST_P(RotationInverse, IsTheOppositeRotation) {
    kovLoadIdentity();
    kovRotateY(-GetParam());
    float opposite[16];
    std::memcpy(opposite, WS->matrix->m, sizeof opposite);
    kovLoadIdentity();
    kovRotateY(GetParam());
    kovMatrixInvert();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(WS->matrix->inverse[i], opposite[i], 1e-6f) << "element " << i;
}

INSTANTIATE_TEST_SUITE_P(Inversion, RotationInverse, ::testing::Values(0.3f, kQuarterTurn, 2.5f, -1.0f));

TEST_F(Inversion, SingularMatrixSaysNoOnceAndStillWritesTheInverse) {
    kovLoadIdentity();
    kovScale(0, 1, 1);
    float before[16];
    std::memcpy(before, WS->matrix->m, sizeof before);
    EXPECT_EQ(invertCapturingOutput(), "NO\n");
    EXPECT_EQ(std::memcmp(WS->matrix->m, before, sizeof before), 0);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isfinite(WS->matrix->inverse[i])) << "element " << i;
}

TEST_F(Inversion, OnlyReadsTheMatrixSoRepeatingGivesTheSameInverse) {
    kovLoadIdentity();
    kovTranslate(4, -2, 7);
    kovRotateX(0.7f);
    kovRotateZ(-1.3f);
    kovScale(3, 3, 3);
    kovMatrixInvert();
    float first[16];
    std::memcpy(first, WS->matrix->inverse, sizeof first);
    kovMatrixInvert();
    EXPECT_EQ(std::memcmp(WS->matrix->inverse, first, sizeof first), 0);
}

// Reference: the cofactor definition, in double, on the 3 x 3 minor without row `row` and
// column `column`.
double minor3(const float* m, int row, int column) {
    double a[9];
    int n = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != row && c != column) a[n++] = m[4 * r + c];
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

TEST_F(Inversion, EveryElementFollowsTheCofactorDefinitionOnAFullMatrix) {
    // Non-affine, no symmetry, fourth row in use: a wrong index in any entry shows up.
    const float m[16] = {2, -1, 0.5f, 3, 1, 4, -2, 0, 0.25f, 1, 3, -1, 1, -2, 0.5f, 5};
    std::memcpy(WS->matrix->m, m, sizeof m);
    EXPECT_EQ(invertCapturingOutput(), "");
    double det = 0.0;
    for (int c = 0; c < 4; ++c) det += ((c % 2) ? -1.0 : 1.0) * m[c] * minor3(m, 0, c);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double expected = (((r + c) % 2) ? -1.0 : 1.0) * minor3(m, c, r) / det;
            EXPECT_NEAR(WS->matrix->inverse[4 * r + c], expected, 1e-5)
                << "element (" << r << ", " << c << ")";
        }
}

TEST_F(Inversion, MultipliesByTheRoundedReciprocalRatherThanDividing) {
    kovLoadIdentity();
    kovTranslate(0, 0, -30);
    kovScale(10, 10, 10);
    kovMatrixInvert();
    // 3000 x (1/1000 rounded to float) lands one step above 3; 3000 / 1000 would be exact.
    EXPECT_EQ(WS->matrix->inverse[11], std::nextafter(3.0f, 4.0f));
}

// Equal columns in three rows make some cofactors' six products cancel in adjacent pairs:
// exactly zero when each product is rounded on its own, not when any pair is fused.
TEST_F(Inversion, ProductsThatCancelInPairsGiveExactlyZero) {
    // Columns 2 and 3 agree in rows 1 to 3: entries 0 and 4 vanish.
    const float low[16] = {1.3f,  0.2f, 0.7f, -0.4f, 0.3f, 0.9f,  0.1f, 0.1f,
                           -0.6f, 0.7f, 1.1f, 1.1f,  0.8f, -0.3f, 0.7f, 0.7f};
    std::memcpy(WS->matrix->m, low, sizeof low);
    EXPECT_EQ(invertCapturingOutput(), "");
    EXPECT_EQ(WS->matrix->inverse[0], 0.0f);
    EXPECT_EQ(WS->matrix->inverse[4], 0.0f);

    // Columns 1 and 2 agree in rows 0 to 2: entry 15 vanishes.
    const float high[16] = {1.3f,  0.2f, 0.2f, -0.4f, 0.3f, 0.9f,  0.9f, 0.1f,
                            -0.6f, 0.7f, 0.7f, 1.1f,  0.8f, -0.3f, 0.6f, 0.7f};
    std::memcpy(WS->matrix->m, high, sizeof high);
    EXPECT_EQ(invertCapturingOutput(), "");
    EXPECT_EQ(WS->matrix->inverse[15], 0.0f);
}

}  // namespace
