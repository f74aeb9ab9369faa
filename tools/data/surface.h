// The sculpted surface sampled on six chart grids (a cube wrapped round the idol and
// pushed out onto the sculpture along rays from the centre).
#pragma once

#include <array>
#include <vector>

#include "tools/common/vec3.h"
#include "tools/data/atlas.h"

// One chart's grid of columns x rows quads. Samples reach two rings beyond the chart's edge
// (positions) or one ring (normals, occlusion), so that normals and the texture gutters
// continue smoothly across the seams.
struct ChartGrid {
    static constexpr int kBorder = 2;
    int columns = 0, rows = 0;
    std::vector<Vec3> position, normal;
    std::vector<double> occlusion;  // 1 open, 0 fully enclosed

    int index(int i, int j) const { return (j + kBorder) * (columns + 2 * kBorder + 1) + (i + kBorder); }
};

struct Surface {
    std::array<ChartGrid, kChartCount> charts;
};

Surface sculptSurface();

struct SurfacePoint {
    Vec3 position, normal;
    Vec3 alongA, alongB;  // derivatives of the position along the chart parameters
    double occlusion;
};

SurfacePoint sampleSurface(const Surface& surface, int chart, double a, double b);
