// Writes the surface as a Wavefront OBJ of triangles and its one-material MTL library.
#pragma once

#include <string>

#include "tools/data/surface.h"

struct ModelNames {
    std::string library;  // "Vusk.mtl"
    std::string material;
    std::string colourTexture;  // relative to the model's folder
    std::string normalTexture;
};

struct ModelStats {
    std::size_t vertices = 0, triangles = 0;
    double radius = 0;  // largest distance of a vertex from the origin
};

// Builds the OBJ text; every chart vertex is one position, texture coordinate and normal
// sharing the same index, so the loader welds corners that meet within a chart.
std::string objText(const Surface& surface, const ModelNames& names, ModelStats& stats);
std::string mtlText(const ModelNames& names);
