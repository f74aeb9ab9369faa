// The engine's own model form: a Wavefront OBJ of triangles, one "usemtl" line per group, and
// its material library naming a colour and a normal texture for each material.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/import/model.h"

// The first line of every OBJ an import writes, by which a later import knows it.
inline constexpr const char* kImportMark = "# quorvex-import";

struct WrittenMaterial {
    std::string name;  // a safe name, unique in the library
    std::array<float, 3> colour{};
    std::string colourTexture, normalTexture;  // file names beside the model
};

// Each vertex is one position, coordinate and normal under one index; values are written with
// the digits that give back the same floats, so what the engine reads is what was checked.
bool WriteObj(std::FILE* file, const std::string& library, const std::vector<TriangleGroup>& groups,
              const std::vector<WrittenMaterial>& materials);
bool WriteMtl(std::FILE* file, const std::vector<WrittenMaterial>& materials);
