// Whether a file is a model in the engine's own form, which the viewer loads as it is.
#pragma once
#include <filesystem>

// An OBJ of triangles whose material libraries all exist and name colour and normal textures
// only ("map_Kd", "map_Kn") in DXT1 DDS files that exist, at least one colour texture among
// them, in lines the engine reads whole.
bool IsEngineForm(const std::filesystem::path& file);
