/*
 * Builds a second Object whose triangles are thin strips along the edges of the model's own. Each
 * source Sub is cut into runs of triangles, each run gets a new Sub sized for the worst case, and
 * the strips are appended at that Sub's running counts, which therefore have to start at zero. The
 * source model is only read.
 */
#include "tools/view/wireframe.h"

#include <algorithm>
#include <cmath>

#include "assets/objects.h"
#include "platform/exec.h"

namespace {

// Source triangles per strip Sub: six vertices and six triangles each, their indices within
// half the viewer's buffers of 500,000, as the viewer's check of a model asks.
constexpr uint32_t kTrianglesPerSub = 12000;

struct Point {
    float x, y, z;
};

Point at(const MeshVertex& v) { return {v.x, v.y, v.z}; }
float distance(Point a, Point b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Indices pass through float, which is exact for whole numbers up to 16,777,216; a strip Sub stays
// within 72,000 vertices.
void setTriangle(Triangle& t, uint32_t a, uint32_t b, uint32_t c) {
    t.index[0] = float(a), t.index[1] = float(b), t.index[2] = float(c);
}

// The triangle's corners, then the same drawn in toward its incentre by `width`.
void addStrips(const Sub& source, const Triangle& triangle, float width, Sub& strips) {
    uint32_t corner[3];
    for (int k = 0; k < 3; ++k) corner[k] = uint32_t(triangle.index[k]);
    if (std::max({corner[0], corner[1], corner[2]}) >= source.vertexCount) return;
    const Point p[3] = {at(source.vertices[corner[0]]), at(source.vertices[corner[1]]), at(source.vertices[corner[2]])};
    const float a = distance(p[1], p[2]), b = distance(p[2], p[0]), c = distance(p[0], p[1]), sum = a + b + c;
    // Written as a negation so that a NaN sum is skipped too, along with triangles whose corners
    // all coincide.
    if (!(sum > 0.0f) || !std::isfinite(sum)) return;
    // The incentre: each corner weighted by the length of the side opposite it.
    const Point centre = {(a * p[0].x + b * p[1].x + c * p[2].x) / sum, (a * p[0].y + b * p[1].y + c * p[2].y) / sum,
                          (a * p[0].z + b * p[1].z + c * p[2].z) / sum};
    // Heron's formula; rounding can push a sliver's product just below zero, which would make the
    // root NaN.
    const float s = sum * 0.5f, area = std::sqrt(std::max(0.0f, s * (s - a) * (s - b) * (s - c)));
    // The incentre is this far from all three sides, so shrinking toward it by `keep` moves each
    // side in by `width`. Sides 3, 4, 5 give s = 6, area 6 and inradius 1; a width of 0.25 keeps
    // 0.75.
    const float inradius = area / s;
    // A triangle thinner than the strips is drawn whole.
    const float keep = inradius > width ? 1.0f - width / inradius : 0.0f;
    const uint32_t first = strips.vertexCount;
    for (int k = 0; k < 3; ++k) strips.vertices[first + k] = source.vertices[corner[k]];
    for (int k = 0; k < 3; ++k) {
        // Copied whole, so everything but the position stays the corner's.
        MeshVertex inner = source.vertices[corner[k]];
        inner.x = centre.x + (inner.x - centre.x) * keep;
        inner.y = centre.y + (inner.y - centre.y) * keep;
        inner.z = centre.z + (inner.z - centre.z) * keep;
        strips.vertices[first + 3 + k] = inner;
    }
    strips.vertexCount += 6;
    // Edge k runs from corner k to corner k+1; its strip keeps the triangle's winding.
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t next = (k + 1) % 3;
        setTriangle(strips.triangles[strips.triangleCount++], first + k, first + next, first + 3 + next);
        setTriangle(strips.triangles[strips.triangleCount++], first + k, first + 3 + next, first + 3 + k);
    }
}

}  // namespace

Object* MakeWireframe(const Object& model, float width) {
    auto* wire = static_cast<Object*>(IExec->AllocVec(sizeof(Object), MEMF_CLEAR));
    if (!wire) return nullptr;
    for (uint32_t s = 0; s < model.subCount && s < MAX_SUBS; ++s) {
        const Sub* source = model.subs[s];
        if (!source) continue;
        for (uint32_t start = 0; start < source->triangleCount && wire->subCount < MAX_SUBS;
             start += kTrianglesPerSub) {
            // A Sub of 30,000 triangles becomes runs of 12,000, 12,000 and 6,000.
            const uint32_t count = std::min(kTrianglesPerSub, source->triangleCount - start);
            Sub* strips = KOV_AllocSub(int32_t(count * 6), int32_t(count * 6));
            if (!strips) {
                KOV_FreeObject(wire);
                return nullptr;
            }
            strips->material = source->material;
            strips->lightMode = source->lightMode;
            for (uint32_t t = start; t < start + count; ++t) addStrips(*source, source->triangles[t], width, *strips);
            // Splitting and skipped null Subs shift the numbering, so a Sub's index here need not
            // match the model's.
            wire->subs[wire->subCount++] = strips;
        }
    }
    wire->loaded = 1;
    return wire;
}
