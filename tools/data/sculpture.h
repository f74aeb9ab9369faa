// The idol as a signed distance field: a squat seated creature on a round plinth, with a
// crowned, horned head, folded arms holding an orb, a pleated robe and dorsal plates.
#pragma once

#include "tools/common/vec3.h"

enum class Material { Skin, Robe, Gold, Bone, Plinth, Recess };

struct SculptSample {
    double distance;  // negative inside
    Material material;
};

SculptSample sculptSample(Vec3 p);
double sculptDistance(Vec3 p);

// 1 inside the slit pupils painted on the gold eyes, 0 elsewhere.
double pupilMask(Vec3 p);

// The mesh is a graph over rays: each direction has its ray start on the vertical axis,
// lower for downward directions, so the tall figure is seen less obliquely than from one
// centre. Rays never cross, so the mesh cannot fold; hollows they cannot see come out filled.
Vec3 rayOrigin(Vec3 direction);

// Distance along the ray of a unit direction to the outermost surface.
double surfaceDistance(Vec3 direction);
