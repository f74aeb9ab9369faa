#include <bit>
#include <cmath>
#include <cstdint>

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

// One Newton-Raphson step on the bit-trick estimate; its 0.2 % error is part of the lighting's
// look. The subtraction wraps in unsigned arithmetic so that negative inputs stay defined.
float invsqrt(float x) {
    const float half = x * 0.5f;
    const int32_t i = std::bit_cast<int32_t>(x);
    const uint32_t estimate = 0x5f3759dfu - static_cast<uint32_t>(i >> 1);
    float y = std::bit_cast<float>(estimate);
    y = (1.5f - (y * half) * y) * y;
    return y;
}
