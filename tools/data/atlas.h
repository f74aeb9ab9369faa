// Texture layout: the six charts of the model (the faces of a cube wrapped round the idol)
// each own one cell of a 3 x 2 grid of the square texture, inset by a gutter.
#pragma once

constexpr int kTextureSize = 2048;
constexpr int kChartCount = 6;

// Chart parameters: a runs along the chart's tangent (increasing u), b along its
// bitangent (increasing v, which is up in the picture).
struct ChartPoint {
    int chart;
    double a, b;
};

struct Uv {
    double u, v;  // v = 0 at the bottom of the picture
};

Uv chartToUv(int chart, double a, double b);

// The chart whose cell holds texel (x, y) (row 0 at the top), with its parameters; texels
// in a gutter get parameters slightly outside [0, 1] so that the chart runs on into it.
ChartPoint texelToChart(int x, int y);
