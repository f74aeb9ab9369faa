#include "tools/data/bake.h"

#include <cmath>
#include <vector>

#include "tools/common/parallel.h"
#include "tools/data/paint.h"
#include "tools/data/relief.h"
#include "tools/data/sculpture.h"

namespace {

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); }

// Solves m.x * t + m.y * b + m.z * n = v for a frame that need not be orthogonal.
Vec3 inFrame(Vec3 v, Vec3 t, Vec3 b, Vec3 n) {
    const double det = dot(t, cross(b, n));
    if (std::abs(det) < 1e-9) return {0, 0, 1};
    return Vec3{dot(v, cross(b, n)), dot(t, cross(v, n)), dot(t, cross(b, v))} * (1.0 / det);
}

// Bump-mapped normal (Blinn) from the relief's slope along the chart parameters.
Vec3 bumpedNormal(const SurfacePoint& s, double ha, double hb) {
    const double jacobian = dot(cross(s.alongA, s.alongB), s.normal);
    if (std::abs(jacobian) < 1e-12) return s.normal;
    const Vec3 offset = (cross(s.alongA, s.normal) * hb + cross(s.normal, s.alongB) * ha) * (1.0 / jacobian);
    return normalize(s.normal + offset);
}

// What the first pass leaves for the normal pass at every texel.
struct TexelRelief {
    float height;
    Material material;
    int chart;
};

Vec3 tangentSpaceNormal(const SurfacePoint& s, double ha, double hb) {
    const Vec3 n = bumpedNormal(s, ha, hb);
    return normalize(inFrame(n, normalize(s.alongA), normalize(s.alongB), s.normal));
}

void store(std::uint8_t* texel, Vec3 c) {
    texel[0] = toByte(c.x);
    texel[1] = toByte(c.y);
    texel[2] = toByte(c.z);
}

}  // namespace

BakedTextures bakeTextures(const Surface& surface) {
    BakedTextures out{Image(kTextureSize, kTextureSize), Image(kTextureSize, kTextureSize)};
    std::vector<TexelRelief> relief(std::size_t(kTextureSize) * kTextureSize);
    auto at = [&](int x, int y) -> TexelRelief& { return relief[std::size_t(y) * kTextureSize + x]; };

    // Pass 1: material, relief height and colour of every texel.
    parallelFor(kTextureSize, [&](int y) {
        for (int x = 0; x < kTextureSize; ++x) {
            const ChartPoint cp = texelToChart(x, y);
            const SurfacePoint s = sampleSurface(surface, cp.chart, cp.a, cp.b);
            const Material material = sculptSample(s.position).material;
            const Relief r = reliefAt(s.position, material);
            at(x, y) = {static_cast<float>(r.height), material, cp.chart};
            store(out.colour.at(x, y), paintAt(s.position, material, r, s.occlusion));
        }
    });

    // Chart parameter per texel, the same in every cell; rows run down while b runs up.
    const double stepA = texelToChart(1, 0).a - texelToChart(0, 0).a;
    const double stepB = texelToChart(0, 0).b - texelToChart(0, 1).b;

    // Pass 2: the relief's slope from neighbouring texels of the same chart and material
    // (one-sided at a boundary), turned into the bumped normal.
    parallelFor(kTextureSize, [&](int y) {
        for (int x = 0; x < kTextureSize; ++x) {
            const TexelRelief& here = at(x, y);
            auto slope = [&](int dx, int dy, double spacing) {
                auto usable = [&](int nx, int ny) {
                    return nx >= 0 && ny >= 0 && nx < kTextureSize && ny < kTextureSize &&
                           at(nx, ny).chart == here.chart && at(nx, ny).material == here.material;
                };
                const bool ahead = usable(x + dx, y + dy), behind = usable(x - dx, y - dy);
                if (ahead && behind) return (at(x + dx, y + dy).height - at(x - dx, y - dy).height) / (2 * spacing);
                if (ahead) return (at(x + dx, y + dy).height - here.height) / spacing;
                if (behind) return (here.height - at(x - dx, y - dy).height) / spacing;
                return 0.0;
            };
            const ChartPoint cp = texelToChart(x, y);
            const SurfacePoint s = sampleSurface(surface, cp.chart, cp.a, cp.b);
            const Vec3 m = tangentSpaceNormal(s, slope(1, 0, stepA), slope(0, -1, stepB));
            store(out.normal.at(x, y), m * 0.5 + Vec3{0.5, 0.5, 0.5});
        }
    });
    return out;
}
