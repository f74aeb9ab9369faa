#include "tools/data/relief.h"

#include <algorithm>
#include <cmath>

#include "tools/data/noise.h"

namespace {

double tintOf(std::uint32_t id) { return ((id >> 8) & 0xFFFF) / 32767.5 - 1.0; }

// Cut line of the given half-width: 1 on its centre line, 0 outside.
double cut(double distance, double halfWidth) { return 1.0 - smoothstep(0.0, halfWidth, std::abs(distance)); }

// Raised domed plates separated by grooves, cells of the given size.
Relief scales(Vec3 p, double size) {
    const Cells c = cellNoise(p * (1.0 / size), 11);
    const double plate = smoothstep(0.0, 0.22, c.second - c.nearest);
    const double dome = 1.0 - 0.6 * std::min(c.nearest * c.nearest, 1.0);
    return {0.006 * plate * dome, 1.0 - plate, tintOf(c.id)};
}

Relief skin(Vec3 p) {
    // Finer scales on the head; the two sizes cross-fade over the neck.
    const double headward = smoothstep(0.05, 0.25, p.y);
    Relief r = headward > 0 ? scales(p, 0.032) : scales(p, 0.048);
    if (headward > 0 && headward < 1) {
        const Relief coarse = scales(p, 0.048);
        r = {mix(coarse.height, r.height, headward), mix(coarse.groove, r.groove, headward),
             headward < 0.5 ? coarse.tint : r.tint};
    }
    r.height += 0.0007 * fbm(p * 90.0, 3, 5);
    return r;
}

Relief gold(Vec3 p) {
    const Cells c = cellNoise(p * (1.0 / 0.018), 23);
    return {0.0012 * std::min(c.nearest * c.nearest, 1.0) + 0.0002 * fbm(p * 300.0, 2, 9), 0.0, tintOf(c.id)};
}

Relief bone(Vec3 p) {
    // Growth rings round the horns, which point away from the centre.
    const double ring = 0.5 + 0.5 * std::sin(2 * kPi * length(p) / 0.03 + 3.0 * fbm(p * 8.0, 2, 31));
    return {0.002 * ring + 0.0005 * fbm(p * 120.0, 3, 37), 1.0 - ring, fbm(p * 6.0, 2, 41)};
}

// Height of the gilded band near the robe's hem.
constexpr double kHemLow = -0.875, kHemHigh = -0.79;

Relief robe(Vec3 p) {
    const double turn = std::atan2(p.x, p.z) / (2 * kPi) + 0.5;
    // Deepens the sculpted pleats (the same 22 round the robe) and adds finer creases.
    const double pleat = std::sin(std::atan2(p.x, p.z) * 22) * smoothstep(-0.5, -0.9, p.y);
    const double folds = 0.003 * pleat + 0.0008 * std::sin(2 * kPi * turn * 66 + 2.0 * fbm(p * 6.0, 2, 71));
    double carved = 0;
    if (p.y > kHemLow - 0.01 && p.y < kHemHigh + 0.01) {
        // Diamonds between two border lines.
        const double phase = turn * 36;
        const double tri = std::abs(phase - std::floor(phase) - 0.5) * 2;
        const double span = kHemHigh - kHemLow;
        carved = std::max({cut(p.y - kHemLow, 0.004), cut(p.y - kHemHigh, 0.004),
                           cut(p.y - (kHemLow + span * tri), 0.004), cut(p.y - (kHemHigh - span * tri), 0.004)});
    }
    const bool gilded = p.y > kHemLow && p.y < kHemHigh;
    const double groove = std::max(carved, 0.4 * (0.5 - 0.5 * pleat));
    return {folds - 0.003 * carved + 0.0004 * fbm(p * 150.0, 2, 73), groove, fbm(p * 9.0, 2, 79), gilded};
}

Relief plinth(Vec3 p) {
    const double radius = std::sqrt(p.x * p.x + p.z * p.z);
    const double turn = std::atan2(p.x, p.z) / (2 * kPi) + 0.5;  // 0..1 round the drum
    // A zigzag frieze between two lines, then a row of carved rings between two more.
    double carved =
        std::max({cut(p.y + 1.005, 0.004), cut(p.y + 1.09, 0.004), cut(p.y + 1.11, 0.004), cut(p.y + 1.185, 0.004)});
    const double phase = turn * 28;
    const double zig = -1.085 + 0.075 * std::abs(phase - std::floor(phase) - 0.5) * 2;
    if (p.y > -1.09 && p.y < -1.005) carved = std::max(carved, cut(p.y - zig, 0.005));
    const double slot = turn * 40;
    const double dx = (slot - std::floor(slot) - 0.5) * (2 * kPi * radius / 40);
    const double ringDistance = std::sqrt(dx * dx + (p.y + 1.1475) * (p.y + 1.1475)) - 0.016;
    carved = std::max(carved, cut(ringDistance, 0.004));
    // Vertical flutes round the foot.
    if (p.y < -1.2 && p.y > -1.275) {
        const double flute = turn * 90;
        carved = std::max(carved, cut((flute - std::floor(flute) - 0.5) * (2 * kPi * radius / 90), 0.006));
    }
    carved = std::max(carved, cut(p.y + 1.2, 0.004));
    const double grain = 0.0015 * fbm(p * 40.0, 4, 51) + 0.0004 * fbm(p * 160.0, 2, 53);
    const Cells speck = cellNoise(p * (1.0 / 0.007), 57);
    return {grain - 0.004 * carved, carved, tintOf(speck.id)};
}

}  // namespace

Relief reliefAt(Vec3 p, Material material) {
    switch (material) {
        case Material::Skin: return skin(p);
        case Material::Robe: return robe(p);
        case Material::Gold: return gold(p);
        case Material::Bone: return bone(p);
        case Material::Plinth: return plinth(p);
        case Material::Recess: break;
    }
    return {0.0005 * fbm(p * 60.0, 3, 61), 0.0, 0.0};
}
