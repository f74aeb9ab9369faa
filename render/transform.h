// Object space to eye space: a Sub's vertices, or a particle set's screen-facing squares, into
// the WorkSpace buffers.
#pragma once
struct Sub;
struct Particle;
void KOV_Transform(Sub* sub);
void KOV_TransformParticle(Particle* p);
