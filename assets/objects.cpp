/*
 * Creates, frees, scales and measures the Subs that make up an Object. A Sub owns its vertex and
 * triangle arrays and an Object owns its Subs, so freeing runs from the outer block inwards.
 * Scaling and measuring go by the Sub's own vertexCount, which the caller must set after
 * allocation.
 */
#include "assets/objects.h"

#include "platform/exec.h"

namespace {

// A zero-length array is left null: there is nothing to allocate, and nothing has failed.
bool allocZeroed(void** memory, size_t bytes) {
    *memory = bytes ? IExec->AllocVec(bytes, MEMF_CLEAR) : nullptr;
    return bytes == 0 || *memory;
}

}  // namespace

Sub* KOV_AllocSub(int32_t vertexCount, int32_t triangleCount) {
    // A negative count would turn into a huge size once cast to size_t.
    if (vertexCount < 0 || triangleCount < 0) return nullptr;
    Sub* sub = static_cast<Sub*>(IExec->AllocVec(sizeof(Sub), MEMF_CLEAR));
    if (!sub) return nullptr;
    void* vertices = nullptr;
    void* triangles = nullptr;
    const bool ok = allocZeroed(&vertices, size_t(vertexCount) * sizeof(MeshVertex)) &&
                    allocZeroed(&triangles, size_t(triangleCount) * sizeof(Triangle));
    // Stored before the check, so that KOV_FreeSub also releases the vertices when only the
    // triangles failed.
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
    // Visits every slot, not just the first subCount; empty ones must be null.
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
    // Scaling about the origin carries the box along without a new scan: with scale 2, -1 to 3
    // becomes -2 to 6.
    sub->minX *= scale;
    sub->maxX *= scale;
    sub->minY *= scale;
    sub->maxY *= scale;
    sub->minZ *= scale;
    sub->maxZ *= scale;
}

void KOV_SetBoundingBox(Sub* sub) {
    if (sub->vertexCount == 0) return;  // no vertex 0 to start from: the box stays as it was
    const MeshVertex* v = sub->vertices;
    // Starting from a vertex, not zero, keeps the box tight: x values 5 and 7 give 5 to 7.
    float minX = v[0].x, minY = v[0].y, minZ = v[0].z;
    float maxX = minX, maxY = minY, maxZ = minZ;
    for (uint32_t i = 0; i < sub->vertexCount; i++) {
        if (v[i].x < minX) minX = v[i].x;
        if (v[i].x > maxX) maxX = v[i].x;
        if (v[i].y < minY) minY = v[i].y;
        if (v[i].y > maxY) maxY = v[i].y;
        if (v[i].z < minZ) minZ = v[i].z;
        if (v[i].z > maxZ) maxZ = v[i].z;
    }
    sub->minX = minX;
    sub->minY = minY;
    sub->minZ = minZ;
    sub->maxX = maxX;
    sub->maxY = maxY;
    sub->maxZ = maxZ;
}
