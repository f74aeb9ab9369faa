// Signed distance primitives and smooth blends for sculpting with fields.
#pragma once

#include <algorithm>
#include <cmath>

#include "tools/common/vec3.h"

inline double sdSphere(Vec3 p, Vec3 c, double r) { return length(p - c) - r; }

// Scaled-sphere approximation; good enough near the surface, which is all we need.
inline double sdEllipsoid(Vec3 p, Vec3 c, Vec3 r) {
    const Vec3 q = p - c;
    const Vec3 k0{q.x / r.x, q.y / r.y, q.z / r.z};
    const Vec3 k1{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
    const double l0 = length(k0), l1 = length(k1);
    return l1 > 0 ? l0 * (l0 - 1.0) / l1 : -std::min(r.x, std::min(r.y, r.z));
}

// Capsule whose radius tapers linearly from ra at a to rb at b.
inline double sdTaper(Vec3 p, Vec3 a, Vec3 b, double ra, double rb) {
    const Vec3 ab = b - a;
    const double h = clamp01(dot(p - a, ab) / dot(ab, ab));
    return length(p - (a + ab * h)) - mix(ra, rb, h);
}

inline double sdTorusY(Vec3 p, Vec3 c, double major, double minor) {
    const Vec3 q = p - c;
    const double ring = std::sqrt(q.x * q.x + q.z * q.z) - major;
    return std::sqrt(ring * ring + q.y * q.y) - minor;
}

inline double smin(double a, double b, double k) {
    const double h = clamp01(0.5 + 0.5 * (b - a) / k);
    return mix(b, a, h) - k * h * (1 - h);
}

inline double smax(double a, double b, double k) { return -smin(-a, -b, k); }

inline Vec3 mirrorX(Vec3 p) { return {std::abs(p.x), p.y, p.z}; }

// Folds p into the sector around +x of one of n equal sectors about the y axis.
inline Vec3 foldAroundY(Vec3 p, int n, double offset) {
    const double sector = 2 * kPi / n;
    double a = std::atan2(p.z, p.x) - offset;
    a -= sector * std::floor(a / sector + 0.5);
    const double r = std::sqrt(p.x * p.x + p.z * p.z);
    return {r * std::cos(a), p.y, r * std::sin(a)};
}
