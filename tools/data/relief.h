// Fine carved relief that the normal map carries: scales on the skin, hammered gold,
// ringed horn, and decorated bands on the plinth.
#pragma once

#include "tools/common/vec3.h"
#include "tools/data/sculpture.h"

struct Relief {
    double height;        // model units, outwards
    double groove;        // 0 on a raised part, 1 at the bottom of a carved line
    double tint;          // per-feature variation in [-1, 1] (one value per scale, speck...)
    bool gilded = false;  // painted gold (the robe's hem band)
};

Relief reliefAt(Vec3 p, Material material);
