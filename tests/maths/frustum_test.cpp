/*
 * Checks the six clipping planes that kovFrustum leaves in the shared workspace WS, in the order
 * left, right, bottom, top, near, far. The camera looks down negative z, and a point is inside a
 * plane when its signed distance is zero or more. Tests on the Frustum fixture start from the
 * display's bounds, set before each test, while FrustumEdges passes its own bounds to kovFrustum.
 * Exact comparisons pin the display's numbers; the others check geometry, unit length and that the
 * matrix stack is untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "tests/maths/maths_fixture.h"

namespace {

class Frustum : public MathsTest {
protected:
    // The base set-up runs first, so the display bounds are put into a workspace that is already
    // prepared.
    void SetUp() override {
        MathsTest::SetUp();
        useDisplayFrustum();
    }
};

// Signed distance from the plane, positive on the inner side. It is a true distance only because
// the normals have unit length.
float side(const Plane& plane, Vector p) {
    return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
}

// Compares without tolerance, so a change in the order or rounding of the float arithmetic can
// fail here.
void expectPlane(const Plane& actual, const Plane& expected) {
    EXPECT_EQ(actual.nx, expected.nx);
    EXPECT_EQ(actual.ny, expected.ny);
    EXPECT_EQ(actual.nz, expected.nz);
    EXPECT_EQ(actual.d, expected.d);
}

TEST_F(Frustum, RecordsTheBounds) {
    EXPECT_EQ(WS->frustumLeft, -kSixteenNinths);
    EXPECT_EQ(WS->frustumRight, kSixteenNinths);
    EXPECT_EQ(WS->frustumBottom, -1.0f);
    EXPECT_EQ(WS->frustumTop, 1.0f);
    EXPECT_EQ(WS->frustumNear, 1.0f);
    EXPECT_EQ(WS->frustumFar, 3000.0f);
}

TEST_F(Frustum, DisplayPlanesToTheLastDigit) {
    const Plane* planes = WS->frustumPlanes;
    // The left plane holds the eye and the edge x = -16/9 at z = -1, so its normal runs along (1,
    // -16/9). Divided by its length, about 2.04, that gives 0.490 and -0.872.
    expectPlane(planes[0], {0.49026126f, 0.0f, -0.87157553f, 0.0f});
    // Right and top are a few ulps off the mirrored left and bottom: the half-turn is 3.1415926.
    expectPlane(planes[1], {-0.49026132f, 0.0f, -0.87157547f, 0.0f});
    expectPlane(planes[2], {0.0f, 0.70710677f, -0.70710677f, 0.0f});
    expectPlane(planes[3], {0.0f, -0.70710683f, -0.70710677f, 0.0f});
    expectPlane(planes[4], {0.0f, 0.0f, -1.0f, -1.0f});
    expectPlane(planes[5], {0.0f, 0.0f, 1.0f, 3000.0f});
}

struct PointCase {
    const char* name;
    Vector point;
    bool inside[6];  // left, right, bottom, top, near, far
    // Makes a failing test print the row's name instead of its raw bytes.
    friend void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }
};

class FrustumPoint : public Frustum, public ::testing::WithParamInterface<PointCase> {};

TEST_P(FrustumPoint, IsInsideExactlyTheExpectedPlanes) {
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(side(WS->frustumPlanes[i], GetParam().point) >= 0.0f, GetParam().inside[i])
            << "plane " << i;
}

// Each row is outside one plane at most. At z = -10 the view reaches 17.8 to each side and 10 up
// and down, so x = 20 and y = 11 are just outside.
INSTANTIATE_TEST_SUITE_P(
    Frustum, FrustumPoint,
    ::testing::Values(PointCase{"AheadInsideAll", {0, 0, -10}, {true, true, true, true, true, true}},
                      PointCase{"NearerThanNear", {0, 0, -0.5f}, {true, true, true, true, false, true}},
                      PointCase{"RightOfTheView", {20, 0, -10}, {true, false, true, true, true, true}},
                      PointCase{"LeftOfTheView", {-20, 0, -10}, {false, true, true, true, true, true}},
                      PointCase{"AboveTheView", {0, 11, -10}, {true, true, true, false, true, true}},
                      PointCase{"BelowTheView", {0, -11, -10}, {true, true, false, true, true, true}},
                      PointCase{"BeyondFar", {0, 0, -3001}, {true, true, true, true, true, false}}),
    ByName());

struct Bounds {
    const char* name;
    float left, right, bottom, top, nearDistance, farDistance;
    friend void PrintTo(const Bounds& c, std::ostream* os) { *os << c.name; }
};

// Built on MathsTest and not on Frustum, since each row sets its own bounds.
class FrustumEdges : public MathsTest, public ::testing::WithParamInterface<Bounds> {};

TEST_P(FrustumEdges, TheEdgesOfTheViewAtTheNearDistanceLieOnTheSidePlanes) {
    const Bounds& b = GetParam();
    kovFrustum(b.left, b.right, b.bottom, b.top, b.nearDistance, b.farDistance);
    const Plane* planes = WS->frustumPlanes;
    // The bounds are measured at the near distance, not at distance 1: in FartherNear, x = -1
    // belongs at z = -2.
    EXPECT_NEAR(side(planes[0], {b.left, 0, -b.nearDistance}), 0.0f, 1e-6f);
    EXPECT_NEAR(side(planes[1], {b.right, 0, -b.nearDistance}), 0.0f, 1e-6f);
    EXPECT_NEAR(side(planes[2], {0, b.bottom, -b.nearDistance}), 0.0f, 1e-6f);
    EXPECT_NEAR(side(planes[3], {0, b.top, -b.nearDistance}), 0.0f, 1e-6f);
    EXPECT_EQ(planes[4].d, -b.nearDistance);
    EXPECT_EQ(planes[5].d, b.farDistance);
}

INSTANTIATE_TEST_SUITE_P(Frustum, FrustumEdges,
                         ::testing::Values(Bounds{"Display", -kSixteenNinths, kSixteenNinths, -1, 1, 1, 3000},
                                           Bounds{"FartherNear", -1, 1, -0.75f, 0.75f, 2, 100},
                                           Bounds{"Asymmetric", -0.5f, 2, -1, 0.25f, 0.5f, 10}),
                         ByName());

TEST_F(Frustum, SideNormalsAreUnitLength) {
    for (int i = 0; i < 4; ++i) {
        const Plane& p = WS->frustumPlanes[i];
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-6f) << "plane " << i;
    }
}

TEST_F(Frustum, LeavesTheMatrixStackAlone) {
    kovLoadIdentity();
    kovTranslate(1, 2, 3);
    kovPushMatrix();
    MatrixSlot before[MATRIX_STACK_SLOTS];
    // Copies the unused slots as well, so a stray write anywhere in the stack shows. The
    // translation and the push before it make a reset matrix or depth visible.
    std::memcpy(before, WS->matrixStack, sizeof before);
    kovFrustum(-2.0f, 2.0f, -1.5f, 1.5f, 0.5f, 100.0f);
    EXPECT_EQ(std::memcmp(WS->matrixStack, before, sizeof before), 0);
    EXPECT_EQ(WS->stackDepth, 1);
    EXPECT_EQ(WS->matrix, &WS->matrixStack[1]);
    EXPECT_EQ(WS->stackTop, &WS->matrixStack[1]);
}

}  // namespace
