// Mesh records: an Object holds up to 128 Subs, each one drawable piece with one material.
#pragma once
#include <cstdint>

struct MeshVertex {
    float x, y, z;
    float color0[4];
    float color1[4];
    float u, v;
    float nx, ny, nz;
    float tx, ty, tz;  // unit tangent: direction of increasing u
    float bx, by, bz;  // unit bitangent: direction of decreasing stored v
};
static_assert(sizeof(MeshVertex) == 22 * sizeof(float));

struct Triangle {
    float index[3];  // vertex indices stored as floats, exact up to 2^24
};

struct Sub {
    MeshVertex* vertices;
    uint32_t vertexCount;
    Triangle* triangles;
    uint32_t triangleCount;
    uint32_t material;
    float minX, minY, minZ;
    float maxX, maxY, maxZ;
    int32_t lightMode;  // SUB_LIT_BY_ALL: every light is applied each frame
};
enum : int32_t { SUB_LIT_BY_ALL = 2 };

enum { MAX_SUBS = 128, MAX_OBJECTS = 128 };

struct Object {
    uint8_t loaded;
    Sub* subs[MAX_SUBS];
    uint32_t subCount;
};


Sub* KOV_AllocSub(int32_t vertexCount, int32_t triangleCount);
void KOV_FreeSub(Sub* sub);
void KOV_FreeObject(Object* object);
void KOV_ResizeSub(Sub* sub, float scale);
void KOV_SetBoundingBox(Sub* sub);
