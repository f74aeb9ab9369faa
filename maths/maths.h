// Vectors, the matrix stack, inversion, projection, placement and picking.
#pragma once
#include <cstdint>

struct Sub;

struct Vector {
    float x, y, z;
};

Vector Cross(Vector a, Vector b);
Vector Normalize(Vector v);
float invsqrt(float x);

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
