#include "host/raster/triangle_setup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::raster {

namespace {

constexpr int kMaxClippedVertices = 3 + 4;

bool Finite(const ScreenVertex& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    for (float a : v.attr)
        if (!std::isfinite(a)) return false;
    return true;
}

bool InBand(const ScreenVertex& v) { return InsideGuardBand(v.x, v.y); }

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
    ScreenVertex r;
    r.x = static_cast<float>(a.x + (double(b.x) - a.x) * t);
    r.y = static_cast<float>(a.y + (double(b.y) - a.y) * t);
    for (int k = 0; k < kAttributes; ++k) r.attr[k] = static_cast<float>(a.attr[k] + (double(b.attr[k]) - a.attr[k]) * t);
    return r;
}

// Sutherland-Hodgman against one side of the guard band: keep sign * coordinate <= kGuardBand.
int ClipSide(const ScreenVertex* in, int count, ScreenVertex* out, bool useY, double sign) {
    auto distance = [&](const ScreenVertex& v) { return double(kGuardBand) - sign * (useY ? v.y : v.x); };
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = in[i];
        const ScreenVertex& q = in[(i + 1) % count];
        double dp = distance(p), dq = distance(q);
        if (dp >= 0) out[written++] = p;
        if ((dp >= 0) != (dq >= 0)) {
            // Far vertices leave t imprecise; the crossing lies on the side by definition.
            ScreenVertex crossing = Lerp(p, q, dp / (dp - dq));
            (useY ? crossing.y : crossing.x) = static_cast<float>(sign * double(kGuardBand));
            out[written++] = crossing;
        }
    }
    return written;
}

// Which orientations a snapped piece may have: the one its unclipped triangle had, or any the
// cull mode keeps.
enum class Orientation { Clockwise, CounterClockwise, ByCull };

// The pixels of a small box inside the triangle, as SetupTriangle::coverage.
uint64_t CoveredPixels(const SetupTriangle& t) {
    uint64_t covered = 0;
    for (int32_t py = t.minY; py <= t.maxY; ++py)
        for (int32_t px = t.minX; px <= t.maxX; ++px) {
            bool inside = true;
            for (const Edge& e : t.edges) inside &= e.stepX * px + e.stepY * py + e.offset >= 0;
            covered |= uint64_t(inside) << (kCoverageBox * (py - t.minY) + (px - t.minX));
        }
    return covered;
}

// The attribute planes of a triangle from its corners' attributes, the corners' offsets from
// the first and the first pixel centre's. Restrict: the corners are not the triangle, so the
// planes go in lanes without a check for overlap.
void Planes(const float* __restrict a0, const float* __restrict a1, const float* __restrict a2, float x10, float y10,
            float x20, float y20, float invDet, float rx, float ry, float* __restrict value, float* __restrict ddx,
            float* __restrict ddy) {
    for (int k = 0; k < kAttributes; ++k) {
        float a10 = a1[k] - a0[k], a20 = a2[k] - a0[k];
        float dx = (a10 * y20 - a20 * y10) * invDet;
        float dy = (a20 * x10 - a10 * x20) * invDet;
        ddx[k] = dx;
        ddy[k] = dy;
        value[k] = a0[k] + dx * rx + dy * ry;
    }
}

// Positions in sub-pixels; the caller guarantees they lie inside the guard band.
void Emit(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, int64_t x0, int64_t y0, int64_t x1,
          int64_t y1, int64_t x2, int64_t y2, Orientation orientation, Cull cull, const ClipRect& clip,
          std::vector<SetupTriangle>& out) {
    int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    bool clockwise = area > 0;
    if (orientation == Orientation::ByCull) {
        if ((cull == Cull::Clockwise && clockwise) || (cull == Cull::CounterClockwise && !clockwise)) return;
    } else if (clockwise != (orientation == Orientation::Clockwise)) {
        return;  // snapping flipped a sliver: it covers nothing worth drawing
    }
    if (!clockwise) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(v1, v2);
        area = -area;
    }
    // The box of the pixel centres (px + 1/2, py + 1/2) inside the triangle's box.
    const int64_t half = kSubPixel / 2;
    auto first = [&](int64_t lo) { return (lo - half + kSubPixel - 1) >> kSubPixelBits; };
    auto last = [&](int64_t hi) { return (hi - half) >> kSubPixelBits; };
    const auto minX = static_cast<int32_t>(std::max<int64_t>(clip.x0, first(std::min({x0, x1, x2}))));
    const auto minY = static_cast<int32_t>(std::max<int64_t>(clip.y0, first(std::min({y0, y1, y2}))));
    const auto maxX = static_cast<int32_t>(std::min<int64_t>(clip.x1 - 1, last(std::max({x0, x1, x2}))));
    const auto maxY = static_cast<int32_t>(std::min<int64_t>(clip.y1 - 1, last(std::max({y0, y1, y2}))));
    if (minX > maxX || minY > maxY) return;
    // Written in place: a triangle built aside and copied in is read back in wider pieces than
    // it was written, which stalls.
    SetupTriangle& t = out.emplace_back();
    t.minX = minX;
    t.minY = minY;
    t.maxX = maxX;
    t.maxY = maxY;

    const int64_t xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i) {
        int j = i == 2 ? 0 : i + 1;
        // E(p) = (xj - xi) * (py - yi) - (yj - yi) * (px - xi), positive inside a clockwise triangle.
        int64_t a = -(ys[j] - ys[i]), b = xs[j] - xs[i];
        // Top-left rule: pixels exactly on a top or left edge belong to the triangle, on others not.
        bool topLeft = (a == 0 && b > 0) || a > 0;
        int64_t c = -a * xs[i] - b * ys[i] + a * half + b * half - (topLeft ? 0 : 1);
        t.edges[i] = {a * kSubPixel, b * kSubPixel, c};
    }
    // Most triangles of a dense mesh are a few pixels wide; many of them cover no centre at all.
    t.coverage = CoverageBox(minX, minY, maxX, maxY) ? CoveredPixels(t) : 0;
    if (t.coverage == 0 && CoverageBox(minX, minY, maxX, maxY)) {
        out.pop_back();
        return;
    }

    // Single precision: the differences of sub-pixel positions are exact, the determinant is
    // rounded once.
    constexpr float kPixel = 1.0f / float(kSubPixel);
    const float x10 = float(x1 - x0) * kPixel, y10 = float(y1 - y0) * kPixel;
    const float x20 = float(x2 - x0) * kPixel, y20 = float(y2 - y0) * kPixel;
    const float invDet = float(kSubPixel * kSubPixel) / float(area);
    const float rx = float(int64_t(minX) * kSubPixel + half - x0) * kPixel;
    const float ry = float(int64_t(minY) * kSubPixel + half - y0) * kPixel;
    Planes(v0->attr, v1->attr, v2->attr, x10, y10, x20, y20, invDet, rx, ry, t.value, t.ddx, t.ddy);
    t.constants = ConstantsOf(t);
}

void EmitClipped(const ScreenVertex* v[3], bool clockwise, const ClipRect& clip, std::vector<SetupTriangle>& out) {
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::llrint(double(v[i]->x) * kSubPixel);
        y[i] = std::llrint(double(v[i]->y) * kSubPixel);
    }
    Emit(v[0], v[1], v[2], x[0], y[0], x[1], y[1], x[2], y[2],
         clockwise ? Orientation::Clockwise : Orientation::CounterClockwise, Cull::None, clip, out);
}

// Positive for triangles clockwise on the y-down screen.
double SignedArea(float ax, float ay, float bx, float by, float cx, float cy) {
    return (double(bx) - ax) * (double(cy) - ay) - (double(cx) - ax) * (double(by) - ay);
}

}  // namespace

bool Dropped(float ax, float ay, float bx, float by, float cx, float cy, Cull cull) {
    double area = SignedArea(ax, ay, bx, by, cx, cy);
    if (!(area > 0) && !(area < 0)) return true;  // also NaN
    return (cull == Cull::Clockwise && area > 0) || (cull == Cull::CounterClockwise && area < 0);
}

void SetupTriangles(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull,
                    const ClipRect& clip, std::vector<SetupTriangle>& out) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return;
    if (std::max({a.x, b.x, c.x}) < clip.x0 || std::min({a.x, b.x, c.x}) > clip.x1 ||
        std::max({a.y, b.y, c.y}) < clip.y0 || std::min({a.y, b.y, c.y}) > clip.y1)
        return;
    if (Dropped(a.x, a.y, b.x, b.y, c.x, c.y, cull)) return;
    bool clockwise = SignedArea(a.x, a.y, b.x, b.y, c.x, c.y) > 0;

    if (InBand(a) && InBand(b) && InBand(c)) {
        const ScreenVertex* v[3] = {&a, &b, &c};
        EmitClipped(v, clockwise, clip, out);
        return;
    }
    ScreenVertex polygon[kMaxClippedVertices] = {a, b, c}, scratch[kMaxClippedVertices];
    int count = 3;
    count = ClipSide(polygon, count, scratch, false, 1.0);
    count = ClipSide(scratch, count, polygon, false, -1.0);
    count = ClipSide(polygon, count, scratch, true, 1.0);
    count = ClipSide(scratch, count, polygon, true, -1.0);
    for (int i = 0; i < count; ++i) {  // whatever rounding did, snapping must not overflow
        polygon[i].x = std::clamp(polygon[i].x, -kGuardBand, kGuardBand);
        polygon[i].y = std::clamp(polygon[i].y, -kGuardBand, kGuardBand);
    }
    for (int i = 1; i + 1 < count; ++i) {
        const ScreenVertex* v[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        EmitClipped(v, clockwise, clip, out);
    }
}

void SetupSnapped(const ScreenVertex* const v[3], const int32_t x[3], const int32_t y[3], Cull cull,
                  const ClipRect& clip, std::vector<SetupTriangle>& out) {
    Emit(v[0], v[1], v[2], x[0], y[0], x[1], y[1], x[2], y[2], Orientation::ByCull, cull, clip, out);
}

}  // namespace host::raster
