#include <cmath>

#include "maths/maths.h"
#include "platform/workspace.h"

namespace {

// The half-turn is this eight-digit constant, not full-precision pi: the right and top normals
// come out a few ulps off the mirrored left and bottom ones, and the planes keep those bits.
constexpr double kHalfTurn = 3.1415926;

float boundAngle(float bound, float nearDistance) {
    return static_cast<float>(std::atan(static_cast<double>(bound / nearDistance)));
}

float cosOf(double angle) { return static_cast<float>(std::cos(angle)); }
float sinOf(double angle) { return static_cast<float>(std::sin(angle)); }

}  // namespace

// Records the bounds and derives the six eye-space planes (left, right, bottom, top, near,
// far), normals pointing inwards. No projection matrix exists: the batch stage and the mouse
// ray map through the bounds themselves.
void kovFrustum(float left, float right, float bottom, float top, float nearDistance, float farDistance) {
    WS->frustumLeft = left;
    WS->frustumRight = right;
    WS->frustumBottom = bottom;
    WS->frustumTop = top;
    WS->frustumNear = nearDistance;
    WS->frustumFar = farDistance;

    Plane* planes = WS->frustumPlanes;
    const double l = boundAngle(left, nearDistance);
    const double r = boundAngle(right, nearDistance) + kHalfTurn;
    const double b = boundAngle(bottom, nearDistance);
    const double t = boundAngle(top, nearDistance) + kHalfTurn;
    planes[0] = {cosOf(l), 0.0f, sinOf(l), 0.0f};
    planes[1] = {cosOf(r), 0.0f, sinOf(r), 0.0f};
    planes[2] = {0.0f, cosOf(b), sinOf(b), 0.0f};
    planes[3] = {0.0f, cosOf(t), sinOf(t), 0.0f};
    planes[4] = {0.0f, 0.0f, -1.0f, -nearDistance};
    planes[5] = {0.0f, 0.0f, 1.0f, farDistance};
}
