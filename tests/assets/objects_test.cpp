/*
 * Checks how a Sub and an Object are allocated, freed, measured and scaled. KOV_AllocSub leaves
 * the counts at zero, so the helper that fills in vertices sets vertexCount itself before
 * KOV_SetBoundingBox reads the positions. The box is worked out on request and is then scaled
 * along with the vertices by KOV_ResizeSub. Tests free what they allocate, since the fixture
 * checks for leftovers.
 */
#include <cmath>

#include "assets/objects.h"
#include "tests/assets/assets_fixture.h"

namespace {

using ObjectsTest = AssetsTest;

// The caller owns the result and must pass it to KOV_FreeSub. The Sub has room for the given
// vertices and for no triangles.
Sub* subWithPositions(std::initializer_list<MeshVertex> vertices) {
    Sub* sub = KOV_AllocSub(int32_t(vertices.size()), 0);
    uint32_t i = 0;
    for (const MeshVertex& v : vertices) sub->vertices[i++] = v;
    sub->vertexCount = i;
    return sub;
}

MeshVertex at(float x, float y, float z) {
    MeshVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

TEST_F(ObjectsTest, AllocSubGivesZeroFilledArraysAndLeavesTheCountsToTheCaller) {
    Sub* sub = KOV_AllocSub(4, 2);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->vertexCount, 0u);
    EXPECT_EQ(sub->triangleCount, 0u);
    const MeshVertex zero{};
    // Bytes are compared, not values, so a -0.0f would fail too.
    for (int i = 0; i < 4; i++) EXPECT_EQ(memcmp(&sub->vertices[i], &zero, sizeof zero), 0);
    for (int i = 0; i < 2; i++) EXPECT_EQ(sub->triangles[i].index[0] + sub->triangles[i].index[2], 0.0f);
    EXPECT_EQ(sub->material, 0u);
    EXPECT_EQ(sub->lightMode, 0);
    KOV_FreeSub(sub);
}

TEST_F(ObjectsTest, AllocSubFreesWhatItGotWhenAnyAllocationFails) {
    // Allocation n counts from 0. Losing any of the first three must give null, and what was
    // obtained before the failure has to go back.
    for (int n = 0; n < 3; n++) {
        host::faults::FailNth(host::faults::Kind::Allocation, n);
        EXPECT_EQ(KOV_AllocSub(4, 2), nullptr) << "allocation " << n;
        host::faults::Reset();
    }
    EXPECT_EQ(KOV_AllocSub(-1, 2), nullptr);
}

TEST_F(ObjectsTest, FreeObjectFreesEverySlotWhateverSubCountSays) {
    // MEMF_CLEAR makes the unused slots null, which matters because the whole table is walked,
    // from slot 0 to the last one, 127.
    Object* model = static_cast<Object*>(IExec->AllocVec(sizeof(Object), MEMF_CLEAR));
    model->subs[0] = KOV_AllocSub(8, 4);  // a line-mode model: subCount stays 0
    model->subs[127] = KOV_AllocSub(1, 1);
    KOV_FreeObject(model);
    KOV_FreeObject(nullptr);
    KOV_FreeSub(nullptr);
}  // the fixture checks that nothing is left

TEST_F(ObjectsTest, BoundingBoxOfOneVertexHasZeroSize) {
    Sub* sub = subWithPositions({at(1, -2, 3)});
    KOV_SetBoundingBox(sub);
    EXPECT_EQ(sub->minX, 1);
    EXPECT_EQ(sub->maxX, 1);
    EXPECT_EQ(sub->minY, -2);
    EXPECT_EQ(sub->maxY, -2);
    EXPECT_EQ(sub->minZ, 3);
    EXPECT_EQ(sub->maxZ, 3);
    KOV_FreeSub(sub);
}

TEST_F(ObjectsTest, BoundingBoxSpansTheVerticesAndSkipsNaNAfterTheFirst) {
    // The NaN is in z of the second vertex: its x of 2 and y of -1 still count, while z spans 0 to
    // 5.
    Sub* sub = subWithPositions({at(0, 0, 0), at(2, -1, NAN), at(-3, 4, 5)});
    KOV_SetBoundingBox(sub);
    EXPECT_EQ(sub->minX, -3);
    EXPECT_EQ(sub->maxX, 2);
    EXPECT_EQ(sub->minY, -1);
    EXPECT_EQ(sub->maxY, 4);
    EXPECT_EQ(sub->minZ, 0);
    EXPECT_EQ(sub->maxZ, 5);
    KOV_FreeSub(sub);
}

TEST_F(ObjectsTest, SubWithoutVerticesKeepsItsBox) {
    Sub* sub = KOV_AllocSub(0, 0);
    // A new Sub has a zero box, so nonzero marks are needed to show that nothing was written.
    sub->minX = -7;
    sub->maxZ = 9;
    KOV_SetBoundingBox(sub);
    EXPECT_EQ(sub->minX, -7);
    EXPECT_EQ(sub->maxZ, 9);
    KOV_FreeSub(sub);
}

TEST_F(ObjectsTest, ResizeScalesPositionsAndBoundsButNothingElse) {
    MeshVertex v = at(1, 2, 3);
    v.nx = 0.5f;
    v.u = 0.25f;
    v.tx = 1;
    Sub* sub = subWithPositions({v, at(-1, -2, -3)});
    KOV_SetBoundingBox(sub);
    KOV_ResizeSub(sub, 2);
    EXPECT_EQ(sub->vertices[0].x, 2);
    EXPECT_EQ(sub->vertices[0].z, 6);
    EXPECT_EQ(sub->vertices[1].y, -4);
    EXPECT_EQ(sub->vertices[0].nx, 0.5f);
    EXPECT_EQ(sub->vertices[0].u, 0.25f);
    EXPECT_EQ(sub->vertices[0].tx, 1);
    EXPECT_EQ(sub->minX, -2);
    EXPECT_EQ(sub->maxZ, 6);
    KOV_ResizeSub(sub, -1);  // bounds scale as they stand until the box is recomputed
    // Times -1, minX -2 becomes 2 and maxX 2 becomes -2, so the minimum is now above the maximum.
    EXPECT_EQ(sub->minX, 2);
    EXPECT_EQ(sub->maxX, -2);
    KOV_FreeSub(sub);
}

}  // namespace
