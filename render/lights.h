// Point lights in tangent space: each frame's dynamic lights, and the static ones baked into
// the mesh colours.
#pragma once
#include <cstdint>

struct Sub;
struct MeshVertex;
struct DrawVertex;
void KOV_Lighting(Sub* sub);
// What KOV_Lighting does for count of the Sub's vertices, from source on, into the records
// from target on.
void lightVertices(const Sub* sub, const MeshVertex* source, uint32_t count, DrawVertex* target);
void KOV_PreLight(Sub* sub);
