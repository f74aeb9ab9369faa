// Particle sets: screen-facing textured squares drawn as one additive batch (render/batchs.h
// draws them).
#pragma once
#include <cstdint>

struct ParticleEntry {
    float x, y, z;  // centre, in the space the current matrix maps from
    float size;     // centre to corner, eye-space units
    float angle;    // radians, counter-clockwise with y up
    float r, g, b, a;
};
static_assert(sizeof(ParticleEntry) == 36);

struct Particle {
    ParticleEntry* entries;
    uint32_t count;
    int32_t material;
};
