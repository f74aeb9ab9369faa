// Bakes the colour texture and the tangent-space normal map over the chart layout.
#pragma once

#include "tools/common/image.h"
#include "tools/data/surface.h"

struct BakedTextures {
    Image colour, normal;
};

// The normal map is expressed in the frame the model's loader derives from the OBJ:
// red along increasing u, green along increasing v (up in the picture), blue along the
// vertex normal, each stored as n * 0.5 + 0.5.
BakedTextures bakeTextures(const Surface& surface);
