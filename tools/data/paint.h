// Colour of the idol's surface: patinated bronze skin, gold inlays, ivory horns, granite.
#pragma once

#include "tools/common/vec3.h"
#include "tools/data/relief.h"
#include "tools/data/sculpture.h"

// Colour (0..1 per channel) at a surface point with its relief and ambient occlusion.
Vec3 paintAt(Vec3 p, Material material, const Relief& relief, double occlusion);
