/*
 * Chooses a base colour by material, varies it with noise in model space and with the relief's
 * groove and tint, then darkens the result by occlusion. Because noise is sampled at the 3D
 * position rather than at texture coordinates, patterns do not depend on the chart layout. Here an
 * occlusion of 1 means fully open and 0 fully hidden.
 */
#include "tools/data/paint.h"

#include <cmath>

#include "tools/data/noise.h"

namespace {

// The clamp lets callers pass noisy weights outside 0..1 without overshooting either colour.
Vec3 blend(Vec3 a, Vec3 b, double t) { return lerp(a, b, clamp01(t)); }

Vec3 skin(Vec3 p, const Relief& r, double occlusion) {
    const double broad = fbm(p * 3.0, 4, 101), fine = fbm(p * 14.0, 3, 103);
    const Vec3 bronze = blend(Vec3{0.33, 0.22, 0.12}, Vec3{0.45, 0.31, 0.16}, 0.5 + 0.6 * fine);
    const Vec3 patina = blend(Vec3{0.22, 0.44, 0.38}, Vec3{0.38, 0.62, 0.52}, 0.5 + 0.5 * broad);
    // Verdigris gathers in grooves and hollows; raised scales are worn back to metal.
    const double green = 0.3 + 0.45 * broad + 0.55 * r.groove + 0.5 * (1 - occlusion);
    Vec3 c = blend(bronze, patina, green);
    c = c * (1.0 + 0.08 * r.tint);
    // Worn highlights need both a shallow groove and little green, so the two factors are
    // multiplied.
    c = c + Vec3{0.09, 0.07, 0.04} * ((1 - r.groove) * clamp01(1 - green));
    return c * (1.0 - 0.3 * r.groove);
}

Vec3 robe(const Relief& r) {
    const Vec3 base =
        r.gilded ? Vec3{0.72, 0.52, 0.2} : blend(Vec3{0.36, 0.09, 0.06}, Vec3{0.55, 0.17, 0.09}, 0.5 + 0.6 * r.tint);
    return base * (1.0 - 0.5 * r.groove);
}

Vec3 gold(Vec3 p, const Relief& r) {
    const double fine = fbm(p * 20.0, 3, 107);
    const Vec3 c = blend(Vec3{0.78, 0.55, 0.18}, Vec3{0.95, 0.76, 0.32}, 0.5 + 0.5 * fine + 0.1 * r.tint);
    // The pupil goes on last, so it covers the gold variation.
    return blend(c, Vec3{0.08, 0.05, 0.03}, pupilMask(p));
}

Vec3 bone(Vec3 p, const Relief& r) {
    const Vec3 c = blend(Vec3{0.66, 0.58, 0.44}, Vec3{0.88, 0.83, 0.7}, 0.55 + 0.5 * r.tint);
    return c * (1.0 - 0.18 * r.groove) * (0.92 + 0.08 * fbm(p * 30.0, 2, 109));
}

Vec3 granite(Vec3 p, const Relief& r) {
    const double broad = fbm(p * 5.0, 4, 113);
    Vec3 c = blend(Vec3{0.3, 0.29, 0.28}, Vec3{0.44, 0.41, 0.37}, 0.5 + 0.6 * broad);
    // Only extreme tints become specks; values between the thresholds keep the base stone.
    if (r.tint > 0.8)
        c = blend(c, Vec3{0.6, 0.58, 0.54}, 0.7);  // quartz
    else if (r.tint < -0.75)
        c = c * 0.6;  // dark mica
    return c * (1.0 - 0.4 * r.groove);
}

}  // namespace

// The last step scales from 1 when open to a floor of 0.3, and occlusion 0.5 gives about 0.58.
// Occlusion is clamped before the power because a negative base with a fractional exponent gives
// NaN.
Vec3 paintAt(Vec3 p, Material material, const Relief& relief, double occlusion) {
    Vec3 c;
    switch (material) {
        case Material::Skin: c = skin(p, relief, occlusion); break;
        case Material::Robe: c = robe(relief); break;
        case Material::Gold: c = gold(p, relief); break;
        case Material::Bone: c = bone(p, relief); break;
        case Material::Plinth: c = granite(p, relief); break;
        // The recess is one flat colour, so only occlusion varies it.
        case Material::Recess: c = Vec3{0.17, 0.05, 0.04}; break;
    }
    // Dirt and shadow in the hollows.
    return c * (0.3 + 0.7 * std::pow(clamp01(occlusion), 1.3));
}
