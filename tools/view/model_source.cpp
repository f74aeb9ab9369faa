/*
 * Finds the OBJ to load for a file and has the engine load it into the global workspace.
 * LoadShownModel changes the working directory of the whole process, so relative paths mean
 * something else after it. The workspace must be open before a model is loaded or freed.
 */
#include "tools/view/model_source.h"

#include <unistd.h>

#include <cstdio>

#include "assets/objects.h"
#include "assets/textures.h"
#include "assets/wavefront.h"
#include "platform/workspace.h"
#include "render/material.h"
#include "tools/view/engine_form.h"
#include "tools/view/model_cache.h"
#include "tools/view/scene.h"

namespace fs = std::filesystem;

std::optional<fs::path> EngineFormOf(const fs::path& file, const ImportOptions& options,
                                     const std::function<void(const std::string&)>& watcher) {
    std::error_code error;
    // Absolute, because LoadShownModel enters the OBJ's folder before opening it.
    if (IsEngineForm(file)) return fs::absolute(file, error);
    const fs::path root = CacheRoot();
    if (root.empty()) {
        std::fprintf(stderr, "quorvex-view: no folder to keep the import in: set XDG_CACHE_HOME or HOME\n");
        return std::nullopt;
    }
    std::optional<fs::path> obj = CachedImport(file, root, options, watcher);
    if (obj) *obj = fs::absolute(*obj, error);
    return obj;
}

std::optional<ShownModel> LoadShownModel(const fs::path& obj, const std::string& name) {
    if (chdir(obj.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "quorvex-view: cannot enter %s\n", obj.parent_path().c_str());
        return std::nullopt;
    }
    ShownModel model;
    model.object = KOV_OpenWavefront(obj.filename().c_str());
    // A failed open becomes scale 0, so both failures leave by the one branch below, which also
    // frees what was loaded.
    model.scale = model.object ? FrameModel(*model.object) : 0.0f;
    if (model.scale <= 0.0f) {
        std::fprintf(stderr, "quorvex-view: %s: no model to show\n", name.c_str());
        FreeShownModel(model);
        return std::nullopt;
    }
    for (uint32_t s = 0; s < model.object->subCount && s < MAX_SUBS; ++s)
        if (model.object->subs[s]) model.triangles += model.object->subs[s]->triangleCount;
    return model;
}

void FreeShownModel(ShownModel& model) {
    if (model.object) KOV_FreeObject(model.object);
    // Empties the workspace's whole texture and material tables, not one model's share. With the
    // counts and the model reset, a second call finds nothing to free.
    for (uint32_t i = 0; i < WS->textureCount; ++i) KOV_FreeTexture(int32_t(i));
    for (uint32_t i = 0; i < WS->materialCount; ++i) KOV_FreeMaterial(int(i));
    WS->textureCount = WS->materialCount = WS->currentMaterial = 0;
    model = ShownModel{};
}
