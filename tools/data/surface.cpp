#include "tools/data/surface.h"

#include <algorithm>
#include <cmath>

#include "tools/common/parallel.h"
#include "tools/data/sculpture.h"

namespace {

constexpr int kAround = 72;          // quads along every chart's horizontal edge
constexpr int kSideRows = 108;       // quads up each side chart
constexpr double kHalfHeight = 1.5;  // the cube is stretched upright like the idol

// Equal-angle spacing: exact at -1 and 1 and odd, so charts meeting at a seam compute
// bit-identical directions there and the mesh has no cracks.
double warp(int i, int n) {
    const double s = double(2 * i - n) / n;
    return std::copysign(std::tan(std::abs(s) * kPi / 4) / std::tan(kPi / 4), s);
}

bool isCap(int chart) { return chart >= 4; }

// Point of the stretched cube for grid sample (i, j) of a chart; the chart's a and b axes
// cross to its outward normal, so quads wind counter-clockwise seen from outside.
Vec3 cubePoint(int chart, int i, int j, int rows) {
    const double h = warp(i, kAround);
    if (isCap(chart)) {
        const double w = warp(j, rows);
        return chart == 4 ? Vec3{h, kHalfHeight, -w} : Vec3{h, -kHalfHeight, w};
    }
    const double y = kHalfHeight * double(2 * j - rows) / rows;
    switch (chart) {
        case 0: return {h, y, 1};
        case 1: return {1, y, -h};
        case 2: return {-h, y, -1};
        default: return {-1, y, h};
    }
}

// Ambient occlusion from the field along the normal, plus darkening where the mesh lies
// off the real surface (hollows under the chin and behind the arms that it fills in).
double occlusionAt(Vec3 p, Vec3 n) {
    const double base = sculptDistance(p);
    double blocked = 0, weight = 0.5;
    for (int k = 1; k <= 5; ++k) {
        const double step = 0.025 * k;
        blocked += weight * std::max(0.0, step - (sculptDistance(p + n * step) - base)) / step;
        weight *= 0.5;
    }
    const double open = clamp01(1.0 - 1.6 * blocked);
    return open * (1.0 - 0.6 * smoothstep(0.0, 0.06, base));
}

ChartGrid buildChart(int chart) {
    ChartGrid grid;
    grid.columns = kAround;
    grid.rows = isCap(chart) ? kAround : kSideRows;
    const int b = ChartGrid::kBorder;
    const std::size_t count = std::size_t(grid.columns + 2 * b + 1) * (grid.rows + 2 * b + 1);
    grid.position.resize(count);
    grid.normal.resize(count);
    grid.occlusion.resize(count, 1.0);

    parallelFor(grid.rows + 2 * b + 1, [&](int row) {
        const int j = row - b;
        for (int i = -b; i <= grid.columns + b; ++i) {
            const Vec3 direction = normalize(cubePoint(chart, i, j, grid.rows));
            grid.position[grid.index(i, j)] = rayOrigin(direction) + direction * surfaceDistance(direction);
        }
    });
    parallelFor(grid.rows + 3, [&](int row) {
        const int j = row - 1;
        for (int i = -1; i <= grid.columns + 1; ++i) {
            const Vec3 alongA = grid.position[grid.index(i + 1, j)] - grid.position[grid.index(i - 1, j)];
            const Vec3 alongB = grid.position[grid.index(i, j + 1)] - grid.position[grid.index(i, j - 1)];
            const Vec3 n = normalize(cross(alongA, alongB));
            grid.normal[grid.index(i, j)] = n;
            grid.occlusion[grid.index(i, j)] = occlusionAt(grid.position[grid.index(i, j)], n);
        }
    });
    return grid;
}

}  // namespace

Surface sculptSurface() {
    Surface surface;
    for (int chart = 0; chart < kChartCount; ++chart) surface.charts[chart] = buildChart(chart);
    return surface;
}

SurfacePoint sampleSurface(const Surface& surface, int chart, double a, double b) {
    const ChartGrid& grid = surface.charts[chart];
    // Stay within the ring of samples that carries normals.
    const double gx = std::clamp(a * grid.columns, -1.0, grid.columns + 1.0 - 1e-9);
    const double gy = std::clamp(b * grid.rows, -1.0, grid.rows + 1.0 - 1e-9);
    const int i = static_cast<int>(std::floor(gx)), j = static_cast<int>(std::floor(gy));
    const double fx = gx - i, fy = gy - j;
    const int i00 = grid.index(i, j), i10 = grid.index(i + 1, j);
    const int i01 = grid.index(i, j + 1), i11 = grid.index(i + 1, j + 1);
    auto blend = [&](const auto& field) {
        return (field[i00] * (1 - fx) + field[i10] * fx) * (1 - fy) + (field[i01] * (1 - fx) + field[i11] * fx) * fy;
    };
    const auto& p = grid.position;
    SurfacePoint point;
    point.position = blend(p);
    point.normal = normalize(blend(grid.normal));
    point.alongA = ((p[i10] - p[i00]) * (1 - fy) + (p[i11] - p[i01]) * fy) * grid.columns;
    point.alongB = ((p[i01] - p[i00]) * (1 - fx) + (p[i11] - p[i10]) * fx) * grid.rows;
    point.occlusion = blend(grid.occlusion);
    return point;
}
