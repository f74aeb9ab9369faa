#include "assets/objects.h"

#include "platform/exec.h"
#include "platform/parallel.h"

namespace {

// A zero-length array is left null: there is nothing to allocate, and nothing has failed.
bool allocZeroed(void** memory, size_t bytes) {
    *memory = bytes ? IExec->AllocVec(bytes, MEMF_CLEAR) : nullptr;
    return bytes == 0 || *memory;
}

}  // namespace

Sub* KOV_AllocSub(int32_t vertexCount, int32_t triangleCount) {
    if (vertexCount < 0 || triangleCount < 0) return nullptr;
    Sub* sub = static_cast<Sub*>(IExec->AllocVec(sizeof(Sub), MEMF_CLEAR));
    if (!sub) return nullptr;
    void* vertices = nullptr;
    void* triangles = nullptr;
    const bool ok = allocZeroed(&vertices, size_t(vertexCount) * sizeof(MeshVertex)) &&
                    allocZeroed(&triangles, size_t(triangleCount) * sizeof(Triangle));
    sub->vertices = static_cast<MeshVertex*>(vertices);
    sub->triangles = static_cast<Triangle*>(triangles);
    if (!ok) {
        KOV_FreeSub(sub);
        return nullptr;
    }
    return sub;
}

void KOV_FreeSub(Sub* sub) {
    if (!sub) return;
    if (sub->vertices) {
        IExec->FreeVec(sub->vertices);
        sub->vertices = nullptr;
    }
    if (sub->triangles) {
        IExec->FreeVec(sub->triangles);
        sub->triangles = nullptr;
    }
    IExec->FreeVec(sub);
}

void KOV_FreeObject(Object* model) {
    if (!model) return;
    for (Sub*& sub : model->subs) {
        KOV_FreeSub(sub);
        sub = nullptr;
    }
    IExec->FreeVec(model);
}

void KOV_ResizeSub(Sub* sub, float scale) {
    for (uint32_t i = 0; i < sub->vertexCount; i++) {
        sub->vertices[i].x *= scale;
        sub->vertices[i].y *= scale;
        sub->vertices[i].z *= scale;
    }
    sub->minX *= scale;
    sub->maxX *= scale;
    sub->minY *= scale;
    sub->maxY *= scale;
    sub->minZ *= scale;
    sub->maxZ *= scale;
}

// Each part starts from vertex 0 and keeps the first least and greatest value it meets, as the
// comparisons are strict; the parts' results taken in order the same way give what one pass over
// all vertices gives, a NaN at vertex 0 and signed zeros included.
void KOV_SetBoundingBox(Sub* sub) {
    if (sub->vertexCount == 0) return;  // no vertex 0 to start from: the box stays as it was
    const MeshVertex* v = sub->vertices;
    struct Box {
        float minX, minY, minZ, maxX, maxY, maxZ;
    };
    const Box start{v[0].x, v[0].y, v[0].z, v[0].x, v[0].y, v[0].z};
    Box parts[kMostParts];
    const uint32_t made = inParts(sub->vertexCount, [&](uint32_t part, uint32_t first, uint32_t count) {
        Box b = start;
        for (uint32_t i = first; i < first + count; i++) {
            if (v[i].x < b.minX) b.minX = v[i].x;
            if (v[i].x > b.maxX) b.maxX = v[i].x;
            if (v[i].y < b.minY) b.minY = v[i].y;
            if (v[i].y > b.maxY) b.maxY = v[i].y;
            if (v[i].z < b.minZ) b.minZ = v[i].z;
            if (v[i].z > b.maxZ) b.maxZ = v[i].z;
        }
        parts[part] = b;
    });
    float minX = start.minX, minY = start.minY, minZ = start.minZ;
    float maxX = start.maxX, maxY = start.maxY, maxZ = start.maxZ;
    for (uint32_t part = 0; part < made; part++) {
        const Box& b = parts[part];
        if (b.minX < minX) minX = b.minX;
        if (b.maxX > maxX) maxX = b.maxX;
        if (b.minY < minY) minY = b.minY;
        if (b.maxY > maxY) maxY = b.maxY;
        if (b.minZ < minZ) minZ = b.minZ;
        if (b.maxZ > maxZ) maxZ = b.maxZ;
    }
    sub->minX = minX;
    sub->minY = minY;
    sub->minZ = minZ;
    sub->maxX = maxX;
    sub->maxY = maxY;
    sub->maxZ = maxZ;
}
