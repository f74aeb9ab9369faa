// The idol as a signed distance field: a squat seated creature on a round plinth, with a
// crowned, horned head, folded arms holding an orb, dorsal plates and a tail.
#pragma once

#include "vec3.hpp"

enum class Material { Skin, Gold, Bone, Plinth, Recess };

struct SculptSample {
    double distance;  // negative inside
    Material material;
};

SculptSample sculptSample(Vec3 p);
double sculptDistance(Vec3 p);

// 1 inside the slit pupils painted on the gold eyes, 0 elsewhere.
double pupilMask(Vec3 p);

// Distance from the origin to the outermost surface along a unit direction; the mesh is
// this radial graph, so hollows that the centre cannot see come out filled.
double surfaceRadius(Vec3 direction);
