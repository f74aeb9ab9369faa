/*
 * Loads one model through the engine and prints what came of it, first its subs and then the
 * materials with their textures. The materials are read from the workspace WS and not from the
 * model, and the session serves only to describe textures.
 */
#include <chrono>
#include <cstdio>

#include "assets/textures.h"
#include "assets/wavefront.h"
#include "tools/inspect/inspect.h"

namespace {

void printSub(uint32_t k, const Sub* sub) {
    printf("sub %u: material %u, %u vertices, %u triangles, box x %g..%g y %g..%g z %g..%g\n", k, sub->material,
           sub->vertexCount, sub->triangleCount, sub->minX, sub->maxX, sub->minY, sub->maxY, sub->minZ, sub->maxZ);
}

}  // namespace

int InspectModel(Session& session, const char* path) {
    const auto start = std::chrono::steady_clock::now();
    Object* model = KOV_OpenWavefront(path);
    // Taken before anything is printed, so the time covers the load alone.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (!model) return 1;
    printf("model %s: %u subs, loaded in %.1f ms\n", path, model->subCount, elapsed.count());
    // A line model keeps its one Sub in slot 0 with subCount 0: list every slot in use.
    for (uint32_t k = 0; k < MAX_SUBS; k++)
        if (model->subs[k]) printSub(k, model->subs[k]);
    for (uint32_t i = 0; i < WS->materialCount; i++) {
        // A normal texture of 0 is printed as "none", while a diffuse texture of 0 is described
        // like any other index.
        const Material* material = WS->materials[i];
        printf("material %u \"%s\": diffuse %s, normal %s\n", i, material->name,
               DescribeTexture(session, material->diffuseTexture).c_str(),
               material->normalTexture == 0 ? "none" : DescribeTexture(session, material->normalTexture).c_str());
    }
    KOV_FreeObject(model);
    return 0;
}
