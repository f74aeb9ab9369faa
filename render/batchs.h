// The per-frame pipeline's entry points: a Sub or a particle set through transform, lighting
// and clipping into one draw call per batch.
#pragma once
#include <cstdint>

struct Sub;
struct Particle;

extern uint8_t PAR;  // non-zero while a particle batch is drawn

void KOV_RenderSub(Sub* sub);
void KOV_RenderParticle(Particle* p);
void KOV_RenderBatch();
