// Whether a file is a model in the engine's own form, which the viewer loads as it is.
#pragma once
#include <filesystem>

// An OBJ of triangles whose material libraries all exist and name colour and normal textures
// in DDS files only ("map_Kd", "map_Kn"), at least one colour texture among them, in lines
// the engine reads whole.
bool IsEngineForm(const std::filesystem::path& file);
