// The model the viewer shows: a file in the engine's own form as it is, any other through its
// import in the cache, loaded by the engine and framed.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/import/importer.h"

struct Object;

// The engine-form OBJ to load for `file`, as an absolute path: the file itself, or its import
// in the cache (made first when needed; `watcher` is told its steps). Nothing after one line
// on standard error.
std::optional<std::filesystem::path> EngineFormOf(const std::filesystem::path& file, const ImportOptions& options,
                                                  const std::function<void(const std::string&)>& watcher = {});

struct ShownModel {
    Object* object = nullptr;
    float scale = 0.0f;  // FrameModel's
    uint64_t triangles = 0;
};

// Loads the engine-form OBJ from its own folder, so that the engine's paths stay short
// wherever the cache is, and frames it. Nothing after one line naming `name` on standard error.
std::optional<ShownModel> LoadShownModel(const std::filesystem::path& obj, const std::string& name);
// Frees the model, and the textures and materials the engine loaded with it.
void FreeShownModel(ShownModel& model);
