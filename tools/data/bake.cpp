#include "bake.hpp"

#include <cmath>

#include "parallel.hpp"
#include "paint.hpp"
#include "relief.hpp"
#include "sculpture.hpp"

namespace {

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); }

// Solves m.x * t + m.y * b + m.z * n = v for a frame that need not be orthogonal.
Vec3 inFrame(Vec3 v, Vec3 t, Vec3 b, Vec3 n)
{
    const double det = dot(t, cross(b, n));
    if (std::abs(det) < 1e-9)
        return {0, 0, 1};
    return Vec3{dot(v, cross(b, n)), dot(t, cross(v, n)), dot(t, cross(b, v))} * (1.0 / det);
}

// Bump-mapped normal (Blinn) from the relief's slope along the chart parameters.
Vec3 bumpedNormal(const SurfacePoint& s, double ha, double hb)
{
    const double jacobian = dot(cross(s.alongA, s.alongB), s.normal);
    if (std::abs(jacobian) < 1e-12)
        return s.normal;
    const Vec3 offset = (cross(s.alongA, s.normal) * hb + cross(s.normal, s.alongB) * ha) * (1.0 / jacobian);
    return normalize(s.normal + offset);
}

void bakeTexel(const Surface& surface, int x, int y, BakedTextures& out)
{
    const ChartPoint cp = texelToChart(x, y);
    const SurfacePoint s = sampleSurface(surface, cp.chart, cp.a, cp.b);
    const Material material = sculptSample(s.position).material;

    // Half a texel along each chart direction.
    constexpr double kStep = 0.5 / (kTextureSize / 3.0);
    const Relief here = reliefAt(s.position, material);
    const double ha = (reliefAt(s.position + s.alongA * kStep, material).height - here.height) / kStep;
    const double hb = (reliefAt(s.position + s.alongB * kStep, material).height - here.height) / kStep;
    const Vec3 n = bumpedNormal(s, ha, hb);
    Vec3 m = inFrame(n, normalize(s.alongA), normalize(s.alongB), s.normal);
    m = normalize(m);

    std::uint8_t* normalTexel = out.normal.at(x, y);
    normalTexel[0] = toByte(m.x * 0.5 + 0.5);
    normalTexel[1] = toByte(m.y * 0.5 + 0.5);
    normalTexel[2] = toByte(m.z * 0.5 + 0.5);

    const Vec3 c = paintAt(s.position, material, here, s.occlusion);
    std::uint8_t* colourTexel = out.colour.at(x, y);
    colourTexel[0] = toByte(c.x);
    colourTexel[1] = toByte(c.y);
    colourTexel[2] = toByte(c.z);
}

}  // namespace

BakedTextures bakeTextures(const Surface& surface)
{
    BakedTextures out{Image(kTextureSize, kTextureSize), Image(kTextureSize, kTextureSize)};
    parallelFor(kTextureSize, [&](int y) {
        for (int x = 0; x < kTextureSize; ++x)
            bakeTexel(surface, x, y, out);
    });
    return out;
}
