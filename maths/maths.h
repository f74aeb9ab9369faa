// Vectors, the matrix stack, inversion, projection, placement and picking.
#pragma once
#include <bit>
#include <cstdint>

struct Sub;

struct Vector {
    float x, y, z;
};

Vector Cross(Vector a, Vector b);
Vector Normalize(Vector v);

// One Newton-Raphson step on the bit-trick estimate; its 0.2 % error is part of the lighting's
// look. The subtraction wraps in unsigned arithmetic so that negative inputs stay defined.
// Inline, so that the lighting's loop over many vertices can take it four at a time.
inline float invsqrt(float x) {
    const float half = x * 0.5f;
    const int32_t i = std::bit_cast<int32_t>(x);
    const uint32_t estimate = 0x5f3759dfu - static_cast<uint32_t>(i >> 1);
    float y = std::bit_cast<float>(estimate);
    y = (1.5f - (y * half) * y) * y;
    return y;
}

// The matrix stack of the WorkSpace; every operation acts on WS->matrix.
void kovMatrixMode(uint8_t mode);
void kovSetMatrix();
void kovPushMatrix();
void kovPopMatrix();
void kovGetMatrix(float* destination);  // 32 floats: m, then inverse
void kovLoadIdentity();
void kovMultMatrix(const float* b);
void kovTranslate(float x, float y, float z);
void kovScale(float x, float y, float z);
void kovRotateX(float angle);
void kovRotateY(float angle);
void kovRotateZ(float angle);
int32_t kovMatrixInvert();
void kovFrustum(float left, float right, float bottom, float top, float nearDistance, float farDistance);

void KOV_SetViewMatrix(float px, float py, float pz, float rx, float ry, float rz, float unused);
void KOV_SetModelMatrix(float tx, float ty, float tz, float rx, float ry, float rz, float scale);

void KOV_CreateMouseRay();
int32_t KOV_RayBoxQuery(const float* origin, const float* direction, const Sub* sub, float maxDist);
