#include <cmath>
#include <utility>

#include "assets/objects.h"
#include "maths/maths.h"
#include "platform/workspace.h"

// Inverts the batch stage's pixel mapping: the pointer becomes the eye-space direction
// (px, py, -1), carried back with the eye position by the current slot's stored inverse.
// Without a window there is no pointer, and the last ray stays.
void KOV_CreateMouseRay() {
    if (WS->window == nullptr) return;
    const float mx = static_cast<float>(WS->window->GZZMouseX);
    const float my = static_cast<float>(WS->window->GZZMouseY);
    const float width = static_cast<float>(WS->width);
    const float height = static_cast<float>(WS->height);

    const float l = WS->frustumLeft / WS->frustumNear;
    const float w = WS->frustumRight / WS->frustumNear - l;
    const float b = WS->frustumBottom / WS->frustumNear;
    const float h = WS->frustumTop / WS->frustumNear - b;
    const float px = (mx / width) * w + l;
    const float py = -b - (my / height) * h;

    const float* i = WS->matrix->inverse;
    WS->rayOrigin[0] = i[3];
    WS->rayOrigin[1] = i[7];
    WS->rayOrigin[2] = i[11];
    WS->rayDirection[0] = i[0] * px + i[1] * py - i[2];
    WS->rayDirection[1] = i[4] * px + i[5] * py - i[6];
    WS->rayDirection[2] = i[8] * px + i[9] * py - i[10];
}

namespace {

// The bounds of one slab, nearer first. A zero direction gives infinite bounds: no limit inside
// the slab, an empty interval outside it. The sign bit decides the order so that -0 acts like
// +0; a plain "< 0" would turn a parallel ray through the slab into a miss.
void slabBounds(float low, float high, float origin, float direction, float& t1, float& t2) {
    t1 = (low - origin) / direction;
    t2 = (high - origin) / direction;
    if (std::signbit(direction)) std::swap(t1, t2);
}

// NaN bounds (0 / 0, the origin on a face of a parallel slab) fail every comparison.
void clipSlab(float low, float high, float origin, float direction, float& tmin, float& tmax) {
    float t1, t2;
    slabBounds(low, high, origin, direction, t1, t2);
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
}

}  // namespace

// Slab test against the Sub's box. The distance checked against maxDist is the exit distance:
// a box counts as hit only when the ray leaves it before maxDist.
int32_t KOV_RayBoxQuery(const float* origin, const float* direction, const Sub* sub, float maxDist) {
    float tmin, tmax;
    slabBounds(sub->minX, sub->maxX, origin[0], direction[0], tmin, tmax);
    clipSlab(sub->minY, sub->maxY, origin[1], direction[1], tmin, tmax);
    clipSlab(sub->minZ, sub->maxZ, origin[2], direction[2], tmin, tmax);
    return (tmin <= tmax && tmax > 0.0f && tmax < maxDist) ? 1 : 0;
}
