#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "maths/maths.h"
#include "tests/maths/maths_fixture.h"

namespace {

struct InvsqrtCase {
    const char* name;
    float x;
    float expected;
    friend void PrintTo(const InvsqrtCase& c, std::ostream* os) { *os << c.name; }
};

class InvsqrtExact : public ::testing::TestWithParam<InvsqrtCase> {};

TEST_P(InvsqrtExact, GivesTheOneStepEstimateNotTheTrueRoot) {
    EXPECT_EQ(invsqrt(GetParam().x), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, InvsqrtExact,
                         ::testing::Values(InvsqrtCase{"One", 1.0f, 0.99830717f},
                                           InvsqrtCase{"Four", 4.0f, 0.49915358f},
                                           InvsqrtCase{"Hundred", 100.0f, 0.09984488f}),
                         ByName());

TEST(Invsqrt, StaysWithinItsKnownErrorOverManyMagnitudes) {
    for (float x = 1e-6f; x < 1e6f; x *= 1.37f) {
        const double truth = 1.0 / std::sqrt(static_cast<double>(x));
        EXPECT_NEAR(invsqrt(x) / truth, 1.0, 0.00176) << "x = " << x;
        EXPECT_LE(invsqrt(x), truth) << "one Newton step from this estimate never overshoots";
    }
}

TEST(Invsqrt, OutsideItsDomainIsMeaninglessButDefined) {
    // Zero: the raw estimate times 1.5, finite.
    EXPECT_TRUE(std::isfinite(invsqrt(0.0f)));
    EXPECT_GT(invsqrt(0.0f), 1e19f);
    // Negative: the estimate wraps as 32-bit arithmetic does (no signed overflow), and the
    // Newton step then overflows to infinity.
    EXPECT_EQ(invsqrt(-4.0f), INFINITY);
}

struct CrossCase {
    const char* name;
    Vector a, b, expected;
    friend void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.name; }
};

class CrossProduct : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossProduct, UsesTheEngineSignForY) {
    expectExact(Cross(GetParam().a, GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, CrossProduct,
                         ::testing::Values(CrossCase{"XY", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                           // The textbook product would give (0, 1, 0).
                                           CrossCase{"ZX", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
                                           CrossCase{"YZ", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                           // Textbook (-3, 6, -3): only y flips.
                                           CrossCase{"General", {1, 2, 3}, {4, 5, 6}, {-3, -6, -3}}),
                         ByName());

TEST(Normalize, DividesByTheExactLength) {
    expectExact(Normalize({3, 0, 4}), {0.6f, 0.0f, 0.8f});
    expectExact(Normalize({0, -2, 0}), {0.0f, -1.0f, 0.0f});
}

TEST(Normalize, OfZeroIsNotFinite) {
    const Vector n = Normalize({0, 0, 0});
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::isnan(n.y));
    EXPECT_TRUE(std::isnan(n.z));
}

// Each product is rounded on its own, so a.y*a.z - a.z*a.y cancels exactly; a fused
// multiply-add would leave the rounding error of one product.
TEST(CrossProduct, OfAVectorWithItselfIsExactlyZero) {
    const Vector v{0.1f, 0.7f, 1.3f};
    expectExact(Cross(v, v), {0, 0, 0});
}

}  // namespace
