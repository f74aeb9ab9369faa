/*
 * Turns pointer positions into rays and tests rays against boxes. The mouse fixture sets up the
 * frustum, display size, window and view; pointAt then stores a pointer position and has the ray
 * written to the workspace, where origin and direction read it back. The ray passes through the
 * inverse of the current matrix, so that inverse must be up to date before pointAt is called. The
 * box cases need no workspace: they pass ray, box and distance straight to the query.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "assets/objects.h"
#include "tests/maths/maths_fixture.h"

namespace {

// The display set-up's frustum on a 2560 x 1440 display, the pointer in a window of ours.
class MouseRay : public MathsTest {
protected:
    void SetUp() override {
        // The base set-up allocates WS, so it has to run before anything below writes to it.
        MathsTest::SetUp();
        useDisplayFrustum();
        WS->width = 2560;
        WS->height = 1440;
        // The workspace only borrows this address; the fixture owns the window, and the base
        // TearDown frees WS alone.
        WS->window = &window;
        // A camera at the origin without turns stores the identity as matrix and inverse, so rays
        // come out in eye space until a test changes the view.
        KOV_SetViewMatrix(0, 0, 0, 0, 0, 0, 1);
    }
    // The coordinates are signed, which lets a test place the pointer left of the window.
    void pointAt(int16_t x, int16_t y) {
        window.GZZMouseX = x;
        window.GZZMouseY = y;
        KOV_CreateMouseRay();
    }
    Vector origin() const { return {WS->rayOrigin[0], WS->rayOrigin[1], WS->rayOrigin[2]}; }
    Vector direction() const { return {WS->rayDirection[0], WS->rayDirection[1], WS->rayDirection[2]}; }

    Window window{};
};

// Half of 2560 and half of 1440 fall midway between opposite frustum bounds, which gives exactly 0
// for x and y.
TEST_F(MouseRay, CentreOfTheDisplayLooksStraightAhead) {
    pointAt(1280, 720);
    expectExact(origin(), {0, 0, 0});
    expectExact(direction(), {0, 0, -1});
}

struct CornerCase {
    const char* name;
    int16_t x, y;
    Vector direction;
    friend void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }
};

class MouseRayCorner : public MouseRay, public ::testing::WithParamInterface<CornerCase> {};

// The direction is not normalised: it is the point on the plane z = -1, so at a corner x and y are
// the frustum bounds themselves.
TEST_P(MouseRayCorner, SpansTheFrustumBounds) {
    pointAt(GetParam().x, GetParam().y);
    expectExact(direction(), GetParam().direction);
}

// Row 0 is the top bound; the far edges, column width and row height, are the right and bottom ones.
INSTANTIATE_TEST_SUITE_P(MouseRay, MouseRayCorner,
                         ::testing::Values(CornerCase{"TopLeft", 0, 0, {-kSixteenNinths, 1, -1}},
                                           CornerCase{"BottomRight", 2560, 1440, {kSixteenNinths, -1, -1}},
                                           CornerCase{"BottomLeft", 0, 1440, {-kSixteenNinths, -1, -1}},
                                           CornerCase{"TopRight", 2560, 0, {kSixteenNinths, 1, -1}}),
                         ByName());

// No clamping takes place. Half a display width left of the edge is one more half-width of the
// frustum, so x goes from -16/9 to twice that.
TEST_F(MouseRay, ThePointerMayLieLeftOfTheWindow) {
    pointAt(-1280, 720);
    expectExact(direction(), {-2.0f * kSixteenNinths, 0, -1});
}

TEST_F(MouseRay, ComesOutInWorldSpaceAfterTheView) {
    // This replaces the view from SetUp along with its stored inverse, so no separate inversion is
    // needed before the ray is made.
    KOV_SetViewMatrix(0, 0, 5, 0, kQuarterTurn, 0, 1);
    pointAt(1280, 720);
    expectNear(origin(), {0, 0, 5}, 1e-6f);
    // The view turns the world a quarter about Y, so the camera looks down world +x.
    expectNear(direction(), {1, 0, 0}, 1e-6f);
}

TEST_F(MouseRay, InObjectSpaceFindsTheModelUnderTheCentreOnly) {
    Sub sub{};
    sub.minX = sub.minY = sub.minZ = -1.0f;
    sub.maxX = sub.maxY = sub.maxZ = 1.0f;
    kovPushMatrix();
    KOV_SetModelMatrix(0, 0, -30, 0, 0, 0, 10);
    // Placing a model leaves the current inverse as it was, so without this call the ray would not
    // be in object space.
    kovMatrixInvert();

    pointAt(1280, 720);
    // The camera is 30 units from the model's centre, and the scale of 10 makes that 3. The
    // direction shrinks to (0, 0, -0.1), so the ray leaves the box after 4 / 0.1 = 40 direction
    // lengths, below the limit of 100.
    expectNear(origin(), {0, 0, 3}, 1e-6f);
    EXPECT_EQ(KOV_RayBoxQuery(WS->rayOrigin, WS->rayDirection, &sub, 100.0f), 1);
    // From the corner the ray is outside the y range after 10 lengths but reaches the z range only
    // at 20, so the two never overlap.
    pointAt(0, 0);
    EXPECT_EQ(KOV_RayBoxQuery(WS->rayOrigin, WS->rayDirection, &sub, 100.0f), 0);
}

// Clearing the window must neither fail nor reset the ray; the direction from the earlier corner
// position stays.
TEST_F(MouseRay, WithoutAWindowKeepsTheLastRay) {
    pointAt(0, 0);
    WS->window = nullptr;
    KOV_CreateMouseRay();
    expectExact(direction(), {-kSixteenNinths, 1, -1});
}

// maxDist counts in lengths of direction, not in world units, so the same box can be in or out of
// reach depending on how long direction is.
struct BoxCase {
    const char* name;
    Vector origin, direction;
    float maxDist;
    int32_t hit;
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

class RayBox : public ::testing::TestWithParam<BoxCase> {};

// The exit distance decides, and the comparison is strict. From z = 10 looking down -z the box
// spans 9 to 11: a limit of 20 hits, while 10 misses although the ray has entered, and 11 misses
// too.
TEST_P(RayBox, HitsOnlyWhenTheRayLeavesTheBoxAheadAndBeforeMaxDist) {
    Sub box{};
    box.minX = box.minY = box.minZ = -1.0f;
    box.maxX = box.maxY = box.maxZ = 1.0f;
    const BoxCase& c = GetParam();
    const float origin[3] = {c.origin.x, c.origin.y, c.origin.z};
    const float direction[3] = {c.direction.x, c.direction.y, c.direction.z};
    EXPECT_EQ(KOV_RayBoxQuery(origin, direction, &box, c.maxDist), c.hit);
}

// A zero component divides to infinities. Inside the slab they have opposite signs and set no
// limit; outside they share a sign, so no overlap ahead remains. Negative zero only flips the
// signs, which must not alter the answer.
INSTANTIATE_TEST_SUITE_P(Picking, RayBox,
                         ::testing::Values(
                             // Enters at 9, leaves at 11.
                             BoxCase{"ExitBeforeMaxDist", {0, 0, 10}, {0, 0, -1}, 20, 1},
                             BoxCase{"ExitAfterMaxDistThoughEnteredBefore", {0, 0, 10}, {0, 0, -1}, 10, 0},
                             BoxCase{"ExitExactlyAtMaxDist", {0, 0, 10}, {0, 0, -1}, 11, 0},
                             BoxCase{"BoxBehindTheOrigin", {0, 0, -10}, {0, 0, -1}, 100, 0},
                             BoxCase{"OriginInsideTheBox", {0, 0, 0}, {0, 0, -1}, 100, 1},
                             BoxCase{"Diagonal", {-5, -5, -5}, {1, 1, 1}, 10, 1},
                             BoxCase{"PassesBeside", {0, 0, 10}, {0.5f, 0, -1}, 100, 0},
                             BoxCase{"ParallelOutsideOnX", {5, 0, 10}, {0, 0, -1}, 100, 0},
                             BoxCase{"ParallelInsideOnX", {0.5f, 0, 10}, {0, 0, -1}, 100, 1},
                             BoxCase{"ParallelOutsideOnY", {0, -3, 10}, {0, 0, -1}, 100, 0},
                             BoxCase{"ParallelOutsideOnZ", {0, 10, 2}, {0, -1, 0}, 100, 0},
                             BoxCase{"NegativeZeroDirectionOutside", {5, 0, 10}, {-0.0f, 0, -1}, 100, 0},
                             BoxCase{"NegativeZeroDirectionInside", {0.5f, 0, 10}, {-0.0f, 0, -1}, 100, 1},
                             // 0 / 0 on the x slab: NaN fails every comparison.
                             BoxCase{"ParallelOnTheFaceIsNaN", {1, 0, 10}, {0, 0, -1}, 100, 0},
                             // Distances count in direction lengths: 4.5 to 5.5 here.
                             BoxCase{"LongDirectionWithinMaxDist", {0, 0, 10}, {0, 0, -2}, 6, 1},
                             BoxCase{"LongDirectionBeyondMaxDist", {0, 0, 10}, {0, 0, -2}, 5, 0}),
                         ByName());

// At pointer (0, 0) the eye direction is (l, 1, -1); with i0 = 0.3 and i1 = round(0.3 x -l) the
// x component is -p + p = 0 exactly, as long as each product is rounded on its own.
TEST_F(MouseRay, DirectionProductsAreRoundedOneByOne) {
    // Row 0 of the inverse is set by hand after the view was stored, and nothing recomputes it
    // before the ray is made. The zero in the third element keeps the eye direction's z out of the
    // sum.
    float* inverse = WS->matrix->inverse;
    inverse[0] = 0.3f;
    inverse[1] = 0.3f * kSixteenNinths;
    inverse[2] = 0.0f;
    pointAt(0, 0);
    EXPECT_EQ(WS->rayDirection[0], 0.0f);
}

}  // namespace
