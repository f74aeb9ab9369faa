// A zero-filled WorkSpace with the stack at slot 0, as the display set-up leaves it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "maths/maths.h"
#include "platform/workspace.h"

// The float nearest 16 / 9, a 16:9 display's aspect ratio.
constexpr float kSixteenNinths = 1.7777778f;

class MathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WS = static_cast<WorkSpace*>(std::calloc(1, sizeof(WorkSpace)));
        ASSERT_NE(WS, nullptr);
        WS->stackTop = &WS->matrixStack[0];
        kovMatrixMode(0);
    }
    void TearDown() override {
        std::free(WS);
        WS = nullptr;
    }
    // The frustum the display set-up sets whatever the display: a 16:9 picture.
    static void useDisplayFrustum() { kovFrustum(-kSixteenNinths, kSixteenNinths, -1.0f, 1.0f, 1.0f, 3000.0f); }
};

// A point through rows 0 to 2 of a matrix, as the pipeline transforms vertices.
inline Vector applyPoint(const float* m, Vector p) {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

inline void expectNear(Vector actual, Vector expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectExact(Vector actual, Vector expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Names table cases after their `name` field.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// The float nearest a quarter turn.
constexpr float kQuarterTurn = 1.5707964f;
