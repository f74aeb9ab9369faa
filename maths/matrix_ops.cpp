#include <cmath>
#include <cstring>

#include "maths/maths.h"
#include "platform/workspace.h"

void kovLoadIdentity() {
    float* m = WS->matrix->m;
    std::memset(m, 0, sizeof WS->matrix->m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// current := current x b, one row at a time. b is read from a copy so that a caller may pass
// the current matrix itself.
void kovMultMatrix(const float* b) {
    float right[16];
    std::memcpy(right, b, sizeof right);
    float* m = WS->matrix->m;
    for (int r = 0; r < 4; ++r) {
        float* row = m + 4 * r;
        const float a0 = row[0], a1 = row[1], a2 = row[2], a3 = row[3];
        for (int c = 0; c < 4; ++c)
            row[c] = a0 * right[c] + a1 * right[4 + c] + a2 * right[8 + c] + a3 * right[12 + c];
    }
}

void kovTranslate(float x, float y, float z) {
    float t[16] = {};
    t[0] = t[5] = t[10] = t[15] = 1.0f;
    t[3] = x;
    t[7] = y;
    t[11] = z;
    kovMultMatrix(t);
}

void kovScale(float x, float y, float z) {
    float s[16] = {};
    s[0] = x;
    s[5] = y;
    s[10] = z;
    s[15] = 1.0f;
    kovMultMatrix(s);
}

namespace {

struct CosSin {
    float c, s;
};

// Taken in double, each rounded to single before use.
CosSin cosSin(float angle) {
    return {static_cast<float>(std::cos(static_cast<double>(angle))),
            static_cast<float>(std::sin(static_cast<double>(angle)))};
}

}  // namespace

// All three turn counter-clockwise looking down the positive axis towards the origin.
void kovRotateX(float angle) {
    const CosSin a = cosSin(angle);
    float r[16] = {};
    r[0] = 1.0f;
    r[5] = a.c;
    r[6] = -a.s;
    r[9] = a.s;
    r[10] = a.c;
    r[15] = 1.0f;
    kovMultMatrix(r);
}

void kovRotateY(float angle) {
    const CosSin a = cosSin(angle);
    float r[16] = {};
    r[0] = a.c;
    r[2] = a.s;
    r[5] = 1.0f;
    r[8] = -a.s;
    r[10] = a.c;
    r[15] = 1.0f;
    kovMultMatrix(r);
}

void kovRotateZ(float angle) {
    const CosSin a = cosSin(angle);
    float r[16] = {};
    r[0] = a.c;
    r[1] = -a.s;
    r[4] = a.s;
    r[5] = a.c;
    r[10] = 1.0f;
    r[15] = 1.0f;
    kovMultMatrix(r);
}
