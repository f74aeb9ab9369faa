/*
 * Derives noise from an integer hash of lattice coordinates and a seed, with no tables or stored
 * state, so a point gives the same value whatever the order of calls. Value noise interpolates
 * hashed corner values and the fractal sum layers it, while cellular noise uses the same hash to
 * place one feature point per cell.
 */
#include "tools/data/noise.h"

#include <cmath>

// Negative coordinates convert to unsigned modulo 2^32, and the products wrap by design. Mixing
// between the axes makes swapped coordinates hash differently.
std::uint32_t hash3(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h = (h ^ (h >> 13)) * 0x297A2D39u;
    h ^= static_cast<std::uint32_t>(z) * 0x165667B1u;
    h = (h ^ (h >> 16)) * 0x85EBCA77u;
    return h ^ (h >> 15);
}

// Uses the low 24 bits; both 0 and 1 can occur.
static double unitFromHash(std::uint32_t h) { return (h & 0xFFFFFFu) / double(0xFFFFFF); }

// Quintic ease from 0 to 1 with zero slope and curvature at both ends, so cell borders show no
// creases.
static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double valueNoise(Vec3 p, std::uint32_t seed) {
    // Floor rather than truncation: -0.3 belongs to cell -1 with fraction 0.7, which keeps the
    // noise continuous across zero.
    const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    const double tx = fade(p.x - fx), ty = fade(p.y - fy), tz = fade(p.z - fz);
    // Adjacent cells hash their common corners identically, so their values meet at the border.
    auto corner = [&](int dx, int dy, int dz) { return unitFromHash(hash3(ix + dx, iy + dy, iz + dz, seed)) * 2 - 1; };
    const double x00 = mix(corner(0, 0, 0), corner(1, 0, 0), tx);
    const double x10 = mix(corner(0, 1, 0), corner(1, 1, 0), tx);
    const double x01 = mix(corner(0, 0, 1), corner(1, 0, 1), tx);
    const double x11 = mix(corner(0, 1, 1), corner(1, 1, 1), tx);
    return mix(mix(x00, x10, ty), mix(x01, x11, ty), tz);
}

double fbm(Vec3 p, int octaves, std::uint32_t seed) {
    double sum = 0, amplitude = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // A different seed per octave keeps the layers from repeating one pattern.
        sum += amplitude * valueNoise(p, seed + static_cast<std::uint32_t>(i));
        norm += amplitude;
        amplitude *= 0.5;
        // A fixed rotation-like shuffle between octaves hides the lattice.
        p = Vec3{p.y * 2.03 + 1.7, p.z * 2.01 - 3.1, p.x * 1.99 + 0.4};
    }
    // Dividing by the total amplitude, 0.875 for three octaves, restores the range. At least one
    // octave is needed, or this is 0 / 0.
    return sum / norm;
}

Cells cellNoise(Vec3 p, std::uint32_t seed) {
    const int ix = static_cast<int>(std::floor(p.x));
    const int iy = static_cast<int>(std::floor(p.y));
    const int iz = static_cast<int>(std::floor(p.z));
    double best = 1e9, second = 1e9;
    std::uint32_t bestId = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint32_t h = hash3(ix + dx, iy + dy, iz + dz, seed);
                // The jitter stays within 0.1 to 0.9, so each point remains in its own cell. The
                // other two coordinates are scrambled from the same hash.
                const Vec3 feature{ix + dx + 0.1 + 0.8 * unitFromHash(h),
                                   iy + dy + 0.1 + 0.8 * unitFromHash(h * 0x27D4EB2Du + 1),
                                   iz + dz + 0.1 + 0.8 * unitFromHash(h * 0x165667B1u + 7)};
                const double d = length(feature - p);
                if (d < best) {
                    // The old nearest moves down to second before it is replaced.
                    second = best;
                    best = d;
                    // The hash identifies the feature point, so all positions nearest to it share
                    // one id.
                    bestId = h;
                } else if (d < second) {
                    second = d;
                }
            }
    return {best, second, bestId};
}
