#include "tools/data/sculpture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/data/distance_field.h"

namespace {

// A drum widening downwards: its sides face away from the axis, so the rays reach all of
// it, and the robe's hem hides its top.
double plinth(Vec3 p) {
    const double cone = sdTaper(p, {0, -0.98, 0}, {0, -1.3, 0}, 0.63, 0.72);
    return smax(smax(cone, p.y + 0.98, 0.03), -(p.y + 1.3), 0.03);
}

double body(Vec3 p) {
    const Vec3 m = mirrorX(p);
    // Torso and belly, then shoulders, upper arms, forearms and hands folded in front,
    // then the neck.
    double d = sdEllipsoid(p, {0, -0.36, 0}, {0.47, 0.5, 0.4});
    d = smin(d, sdSphere(p, {0, -0.5, 0.16}, 0.33), 0.08);
    d = smin(d, sdSphere(m, {0.4, -0.08, -0.02}, 0.19), 0.1);
    d = smin(d, sdTaper(m, {0.46, -0.1, 0.0}, {0.54, -0.44, 0.18}, 0.12, 0.1), 0.05);
    d = smin(d, sdTaper(m, {0.54, -0.44, 0.18}, {0.15, -0.54, 0.4}, 0.1, 0.085), 0.04);
    d = smin(d, sdEllipsoid(m, {0.13, -0.54, 0.43}, {0.09, 0.08, 0.07}), 0.03);
    d = smin(d, sdTaper(p, {0, -0.15, 0}, {0, 0.2, 0.02}, 0.27, 0.26), 0.08);
    return d;
}

// A pleated robe flaring from the waist over the plinth's edge, hiding its top.
double robe(Vec3 p) {
    const double pleats = 0.012 * std::sin(std::atan2(p.x, p.z) * 22) * smoothstep(-0.55, -0.95, p.y);
    // Cut flat where it stands on the plinth, so its rounded end stays inside.
    return smax(sdTaper(p, {0, -0.5, 0.02}, {0, -0.95, 0.02}, 0.4, 0.67) - pleats, -(p.y + 0.99), 0.01);
}

// Flat fins down the spine, thin across so they stand like a crest.
double dorsalPlates(Vec3 p) {
    constexpr std::array<double, 7> kHeights{-0.62, -0.45, -0.28, -0.11, 0.06, 0.22, 0.38};
    constexpr std::array<double, 7> kReach{0.5, 0.53, 0.52, 0.46, 0.4, 0.43, 0.55};
    constexpr double kFlatten = 2.5;
    const Vec3 q{p.x * kFlatten, p.y, p.z};
    double d = 1e9;
    for (std::size_t i = 0; i < kHeights.size(); ++i) {
        const double y = kHeights[i];
        d = std::min(d, sdTaper(q, {0, y, -0.2}, {0, y - 0.07, -kReach[i] - 0.1}, 0.12, 0.015));
    }
    return d / kFlatten;
}

double head(Vec3 p) {
    const Vec3 m = mirrorX(p);
    double d = sdEllipsoid(p, {0, 0.5, 0.03}, {0.49, 0.45, 0.45});
    d = smin(d, sdEllipsoid(p, {0, 0.3, 0.25}, {0.36, 0.2, 0.3}), 0.1);
    d = smin(d, sdSphere(m, {0.29, 0.37, 0.3}, 0.16), 0.08);
    // Brow ridge, arched over the eyes.
    d = smin(d, sdTaper(m, {0.0, 0.62, 0.4}, {0.33, 0.67, 0.31}, 0.085, 0.07), 0.05);
    d = smin(d, sdEllipsoid(p, {0, 0.42, 0.49}, {0.09, 0.11, 0.08}), 0.05);
    // Pointed ears swept out and up.
    d = smin(d, sdTaper(m, {0.42, 0.52, 0.0}, {0.66, 0.8, -0.06}, 0.1, 0.018), 0.05);
    // Eye sockets, nostrils and the mouth slit are carved out.
    d = smax(d, -sdSphere(m, {0.19, 0.555, 0.45}, 0.115), 0.03);
    d = smax(d, -sdSphere(m, {0.045, 0.37, 0.565}, 0.028), 0.01);
    const Vec3 bent{p.x, p.y - 0.3 * p.x * p.x, p.z};
    d = smax(d, -sdEllipsoid(bent, {0, 0.235, 0.42}, {0.3, 0.026, 0.3}), 0.012);
    return d;
}

double horns(Vec3 p) {
    const Vec3 q = foldAroundY(p, 7, kPi / 2);
    double d = sdTaper(q, {0.28, 0.84, 0.0}, {0.44, 1.2, 0.0}, 0.07, 0.012);
    const Vec3 m = mirrorX(p);
    d = std::min(d, sdTaper(m, {0.12, 0.27, 0.5}, {0.12, 0.17, 0.5}, 0.026, 0.004));
    return d;
}

const Vec3 kEyeCentre{0.19, 0.555, 0.32};
constexpr double kEyeRadius = 0.1;

double gold(Vec3 p) {
    const Vec3 m = mirrorX(p);
    double d = sdSphere(m, kEyeCentre, kEyeRadius);
    d = std::min(d, sdTorusY(p, {0, 0.82, 0.03}, 0.34, 0.055));
    d = std::min(d, sdSphere(p, {0, 0.78, 0.42}, 0.055));
    d = std::min(d, sdSphere(p, {0, -0.5, 0.5}, 0.11));
    // Necklace of beads resting on the shoulders.
    const Vec3 bead = foldAroundY(p - Vec3{0, 0.02, 0.02}, 18, 0);
    d = std::min(d, sdSphere(bead, {0.34, 0.0, 0.0}, 0.05));
    return d;
}

}  // namespace

SculptSample sculptSample(Vec3 p) {
    const double dPlinth = plinth(p);
    const double dRobe = robe(p);
    const double dSkin = smin(body(p), head(p), 0.08);
    const double dBone = std::min(horns(p), dorsalPlates(p));
    const double dGold = gold(p);
    double d = smin(smin(dSkin, dRobe, 0.06), dPlinth, 0.05);
    d = smin(d, dBone, 0.04);
    d = smin(d, dGold, 0.015);

    Material material = Material::Skin;
    double best = dSkin;
    if (dRobe < best) {
        best = dRobe;
        material = Material::Robe;
    }
    if (dPlinth < best) {
        best = dPlinth;
        material = Material::Plinth;
    }
    if (dBone < best) {
        best = dBone;
        material = Material::Bone;
    }
    if (dGold < best + 0.004) {
        best = dGold;
        material = Material::Gold;
    }
    if (material == Material::Skin && p.z > 0.2) {
        // The inside of the mouth slit and the nostrils read as dark recesses.
        const Vec3 bent{p.x, p.y - 0.3 * p.x * p.x, p.z};
        const Vec3 m = mirrorX(p);
        const double cavity =
            std::min(sdEllipsoid(bent, {0, 0.235, 0.42}, {0.3, 0.026, 0.3}), sdSphere(m, {0.045, 0.37, 0.565}, 0.028));
        if (cavity < 0.006) material = Material::Recess;
    }
    return {d, material};
}

double sculptDistance(Vec3 p) { return sculptSample(p).distance; }

double pupilMask(Vec3 p) {
    const Vec3 q = mirrorX(p) - kEyeCentre;
    if (q.z < 0.04 || length(q) > kEyeRadius * 1.05) return 0;
    const double halfWidth = 0.024 * std::sqrt(std::max(0.0, 1 - (q.y / 0.085) * (q.y / 0.085)));
    return 1 - smoothstep(halfWidth * 0.6, halfWidth, std::abs(q.x));
}

Vec3 rayOrigin(Vec3 direction) { return {0, 0.55 * direction.y, 0}; }

double surfaceDistance(Vec3 direction) {
    // March inwards from outside the bounds; the field is not an exact distance after
    // the blends and folds, so steps are shortened.
    constexpr double kStart = 2.3, kEpsilon = 1e-5;
    const Vec3 origin = rayOrigin(direction);
    double t = kStart, outsideT = kStart;
    for (int i = 0; i < 400 && t > 0; ++i) {
        const double d = sculptDistance(origin + direction * t);
        if (d < kEpsilon) break;
        outsideT = t;
        t -= std::max(d * 0.8, 1e-4);
    }
    if (t <= 0) return 0.05;
    // Refine between the last point known outside and the first inside.
    double lo = std::max(t, 0.0), hi = outsideT;
    for (int i = 0; i < 30; ++i) {
        const double midT = 0.5 * (lo + hi);
        (sculptDistance(origin + direction * midT) < 0 ? lo : hi) = midT;
    }
    return 0.5 * (lo + hi);
}
