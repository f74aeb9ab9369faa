#include <cmath>

#include "maths/maths.h"

// The y component is a.x*b.z - a.z*b.x, the opposite of the textbook sign; the loader's
// normals and tangents are built with it.
Vector Cross(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.x * b.z - a.z * b.x, a.x * b.y - a.y * b.x};
}

Vector Normalize(Vector v) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(s)));
    return {v.x / len, v.y / len, v.z / len};
}
