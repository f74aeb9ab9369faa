/*
 * Loads one OBJ through the engine's own loader and prints what came of it: the load time, the
 * subs in use, the materials with their textures, then totals. The file's ending is checked first,
 * then the model is opened, and the workspace's material and texture tables are read before the
 * model is freed. Picture sizes come from the notes the session took while the engine made its
 * textures, so the session must be ready before the load.
 */
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "assets/textures.h"
#include "assets/wavefront.h"
#include "tools/common/material_name.h"
#include "tools/inspect/inspect.h"

namespace {

void printSub(uint32_t k, const Sub* sub) {
    printf("sub %u: material %u, %u vertices, %u triangles, box x %g..%g y %g..%g z %g..%g\n", k, sub->material,
           sub->vertexCount, sub->triangleCount, sub->minX, sub->maxX, sub->minY, sub->maxY, sub->minZ, sub->maxZ);
}

// Only the text from the last dot on counts, in either case: "a.b.OBJ" passes, while a name with
// no dot is refused.
bool objName(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot && strcasecmp(dot, ".obj") == 0;
}

}  // namespace

int InspectModel(Session& session, const char* path) {
    // The engine reads its own OBJ form only; another format would come out as an empty model.
    if (!objName(path)) {
        fprintf(stderr, "quorvex-inspect: %s is not a Wavefront OBJ: quorvex-import makes one of it\n", path);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    Object* model = KOV_OpenWavefront(path);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (!model) return 1;
    printf("model %s: %u subs, loaded in %.1f ms\n", path, model->subCount, elapsed.count());
    // A line model keeps its one Sub in slot 0 with subCount 0: list every slot in use.
    uint64_t triangles = 0, vertices = 0;
    uint32_t subs = 0;
    for (uint32_t k = 0; k < MAX_SUBS; k++) {
        if (!model->subs[k]) continue;
        printSub(k, model->subs[k]);
        triangles += model->subs[k]->triangleCount, vertices += model->subs[k]->vertexCount, ++subs;
    }
    // A set, so a texture shared by several materials is counted once and its size shown once.
    std::set<int32_t> textures;
    for (uint32_t i = 0; i < WS->materialCount; i++) {
        const Material* material = WS->materials[i];
        printf("material %u \"%s\": diffuse %s, normal %s\n", i, MaterialName(material->name).c_str(),
               DescribeTexture(session, material->diffuseTexture).c_str(),
               material->normalTexture == 0 ? "none" : DescribeTexture(session, material->normalTexture).c_str());
        // Index 0 counts as a texture here, but as a normal map it means "none", hence the
        // stricter test on the next line.
        if (material->diffuseTexture >= 0) textures.insert(material->diffuseTexture);
        if (material->normalTexture > 0) textures.insert(material->normalTexture);
    }
    std::string sizes;
    for (int32_t index : textures) {
        // An index past the end of the table gives null and so no size, though the total still
        // counts it.
        const Texture* texture = uint32_t(index) < WS->textureCount ? WS->textures[index] : nullptr;
        const TextureNote* note = texture ? session.note(texture->handle) : nullptr;
        // The first size opens the bracket and the print below closes it: two textures give "
        // (1024x1024, 512x512)", none gives nothing.
        if (note)
            sizes += (sizes.empty() ? " (" : ", ") + std::to_string(note->width) + "x" + std::to_string(note->height);
    }
    printf("total: %u subs, %llu triangles, %llu vertices, %u materials, %zu textures%s\n", subs,
           static_cast<unsigned long long>(triangles), static_cast<unsigned long long>(vertices), WS->materialCount,
           textures.size(), sizes.empty() ? "" : (sizes + ")").c_str());
    KOV_FreeObject(model);
    // A model can load with every slot empty; the totals are still printed, but the exit status is
    // 1.
    if (subs == 0) {
        fprintf(stderr, "quorvex-inspect: %s: no faces or lines the engine draws\n", path);
        return 1;
    }
    return 0;
}
