/*
 * Converts between chart parameters and the texture in both directions through the same cells and
 * gutters, so that coordinates and texels agree. Rows count downward while b and v run up, hence
 * the subtractions from 1.
 */
#include "tools/data/atlas.h"

#include <algorithm>

namespace {

// Cells are multiples of the 4 x 4 compression block so no block straddles two charts.
constexpr int kCellWidth = 680;
constexpr int kCellHeight = kTextureSize / 2;
constexpr int kGutter = 8;

struct Cell {
    int left, top;
};

Cell cellOf(int chart) { return {(chart % 3) * kCellWidth, (chart / 3) * kCellHeight}; }

constexpr double kInnerWidth = kCellWidth - 2 * kGutter;
constexpr double kInnerHeight = kCellHeight - 2 * kGutter;

}  // namespace

Uv chartToUv(int chart, double a, double b) {
    const Cell cell = cellOf(chart);
    const double x = cell.left + kGutter + a * kInnerWidth;
    const double rowFromTop = cell.top + kGutter + (1.0 - b) * kInnerHeight;
    return {x / kTextureSize, 1.0 - rowFromTop / kTextureSize};
}

ChartPoint texelToChart(int x, int y) {
    // Three cells cover 2040 of the 2048 columns; for the last 8, x / 680 is 3, and they count as
    // part of the third cell.
    const int column = std::min(x / kCellWidth, 2);
    const int row = std::min(y / kCellHeight, 1);
    const int chart = row * 3 + column;
    const Cell cell = cellOf(chart);
    // Measured at the texel's centre: in the first cell x = 8 gives 0.5 / 664, and x = 0 gives
    // -7.5 / 664, just outside the chart.
    const double a = (x + 0.5 - cell.left - kGutter) / kInnerWidth;
    const double b = 1.0 - (y + 0.5 - cell.top - kGutter) / kInnerHeight;
    return {chart, a, b};
}
