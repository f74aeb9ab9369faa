/*
 * Turns the chart grids into OBJ text in one pass per chart, collecting positions, texture
 * coordinates, normals and faces in separate strings that are joined at the end. Faces refer to
 * vertices by number, so the vertex loop, the corner formula and the running base must all agree
 * on row-by-row order. The statistics are gathered along the way.
 */
#include "tools/data/model_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Formats one short line. snprintf returns the length it wanted, or a negative value on error, so
// the count is clamped to 0..159 to stay inside the buffer.
template <typename... Args>
void appendf(std::string& out, const char* format, Args... args) {
    char line[160];
    const int n = std::snprintf(line, sizeof line, format, args...);
    out.append(line, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof line) - 1)));
}

}  // namespace

std::string objText(const Surface& surface, const ModelNames& names, ModelStats& stats) {
    std::string positions, texcoords, normals, faces;
    stats = {};
    std::size_t base = 1;  // OBJ indices are one-based
    for (int chart = 0; chart < kChartCount; ++chart) {
        const ChartGrid& grid = surface.charts[chart];
        for (int j = 0; j <= grid.rows; ++j)
            for (int i = 0; i <= grid.columns; ++i) {
                const Vec3 p = grid.position[grid.index(i, j)];
                const Vec3 n = grid.normal[grid.index(i, j)];
                // Dividing by the cell counts makes the last column and row land exactly on 1, the
                // chart's edge.
                const Uv uv = chartToUv(chart, double(i) / grid.columns, double(j) / grid.rows);
                appendf(positions, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
                appendf(texcoords, "vt %.6f %.6f\n", uv.u, uv.v);
                appendf(normals, "vn %.5f %.5f %.5f\n", n.x, n.y, n.z);
                stats.radius = std::max(stats.radius, length(p));
            }
        // A row of n cells has n + 1 vertices.
        const int stride = grid.columns + 1;
        // With base 1 and 4 columns, corner(1, 2) is 1 + 2 * 5 + 1 = 12.
        auto corner = [&](int i, int j) { return base + std::size_t(j) * stride + i; };
        auto face = [&](std::size_t a, std::size_t b, std::size_t c) {
            // One index serves all three attributes because each vertex appended exactly one line
            // to each list.
            appendf(faces, "f %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu\n", a, a, a, b, b, b, c, c, c);
            ++stats.triangles;
        };
        for (int j = 0; j < grid.rows; ++j)
            for (int i = 0; i < grid.columns; ++i) {
                const std::size_t c00 = corner(i, j), c10 = corner(i + 1, j);
                const std::size_t c01 = corner(i, j + 1), c11 = corner(i + 1, j + 1);
                // Split along the shorter diagonal; both halves stay counter-clockwise.
                const double d0 = length(grid.position[grid.index(i, j)] - grid.position[grid.index(i + 1, j + 1)]);
                const double d1 = length(grid.position[grid.index(i + 1, j)] - grid.position[grid.index(i, j + 1)]);
                // Equal diagonals take the first split, so the choice is deterministic.
                if (d0 <= d1) {
                    face(c00, c10, c11);
                    face(c00, c11, c01);
                } else {
                    face(c00, c10, c01);
                    face(c10, c11, c01);
                }
            }
        const std::size_t count = std::size_t(grid.rows + 1) * stride;
        // Numbering continues across charts: a 4 by 2 grid has 15 vertices, so the next chart
        // starts at 16. Vertices on chart borders are not shared.
        base += count;
        stats.vertices += count;
    }
    std::string out = "mtllib " + names.library + "\n";
    out += positions;
    out += texcoords;
    out += normals;
    out += "usemtl " + names.material + "\n";
    out += faces;
    return out;
}

// The material name must equal the one in the OBJ's usemtl line, so both come from names.
std::string mtlText(const ModelNames& names) {
    return "newmtl " + names.material + "\nmap_Kd " + names.colourTexture + "\nmap_Kn " + names.normalTexture + "\n";
}
