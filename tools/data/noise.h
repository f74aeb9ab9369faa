// Deterministic procedural noise: hashed lattice noise and cellular (Voronoi) noise.
#pragma once

#include <cstdint>

#include "tools/common/vec3.h"

std::uint32_t hash3(int x, int y, int z, std::uint32_t seed);

// Smooth value noise in [-1, 1].
double valueNoise(Vec3 p, std::uint32_t seed);

// Sum of octaves of value noise, each twice the frequency and half the amplitude; about [-1, 1].
double fbm(Vec3 p, int octaves, std::uint32_t seed);

struct Cells {
    double nearest = 0;  // distance to the nearest feature point, in cell units
    double second = 0;   // distance to the second nearest
    std::uint32_t id = 0;
};

// Cellular noise over a jittered grid of unit cells.
Cells cellNoise(Vec3 p, std::uint32_t seed);
