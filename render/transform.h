// Object space to eye space: a Sub's vertices, or a particle set's screen-facing squares, into
// the WorkSpace buffers.
#pragma once
#include <cstdint>

struct Sub;
struct Particle;
struct MeshVertex;
struct DrawVertex;
void KOV_Transform(Sub* sub);
// What KOV_Transform does for count vertices from source into the records from target on.
void transformVertices(const MeshVertex* source, uint32_t count, DrawVertex* target);
void KOV_TransformParticle(Particle* p);
