#include "assets/objects.h"

#include "maths/float4.h"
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

// Each part starts from vertex 0 and keeps the first least and greatest value it meets, as the
// comparisons are strict; the parts' results taken in order the same way give what one pass over
// all vertices gives, a NaN at vertex 0 and signed zeros included. A vertex's x, y and z are
// compared side by side, in the first three lanes of a vector (the fourth carries a colour).
void KOV_SetBoundingBox(Sub* sub) {
    if (sub->vertexCount == 0) return;  // no vertex 0 to start from: the box stays as it was
    const MeshVertex* v = sub->vertices;
    struct Box {
        Float4 least, greatest;
        void take(Float4 low, Float4 high) {
            least = lesser(low, least);
            greatest = greater(high, greatest);
        }
    };
    const Float4 first = loadFloat4(&v[0].x);
    const Box start{first, first};
    Box parts[kMostParts];
    const uint32_t made = inParts(sub->vertexCount, [&](uint32_t part, uint32_t from, uint32_t count) {
        Box b = start;
        for (uint32_t i = from; i < from + count; i++) {
            const Float4 p = loadFloat4(&v[i].x);
            b.take(p, p);
        }
        parts[part] = b;
    });
    Box box = start;
    for (uint32_t part = 0; part < made; part++) box.take(parts[part].least, parts[part].greatest);
    sub->minX = box.least[0];
    sub->minY = box.least[1];
    sub->minZ = box.least[2];
    sub->maxX = box.greatest[0];
    sub->maxY = box.greatest[1];
    sub->maxZ = box.greatest[2];
}
