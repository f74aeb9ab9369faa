#include "host/raster/triangle_setup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::raster {

namespace {

// Beyond this many pixels a triangle is clipped first, so fixed-point products stay in 64 bits.
constexpr double kGuardBand = 32768.0;
constexpr int kMaxClippedVertices = 3 + 4;

bool Finite(const ScreenVertex& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    for (float a : v.attr)
        if (!std::isfinite(a)) return false;
    return true;
}

bool InsideGuardBand(const ScreenVertex& v) {
    return std::fabs(v.x) <= kGuardBand && std::fabs(v.y) <= kGuardBand;
}

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
    ScreenVertex r;
    r.x = static_cast<float>(a.x + (double(b.x) - a.x) * t);
    r.y = static_cast<float>(a.y + (double(b.y) - a.y) * t);
    for (int k = 0; k < kAttributes; ++k) r.attr[k] = static_cast<float>(a.attr[k] + (double(b.attr[k]) - a.attr[k]) * t);
    return r;
}

// Sutherland-Hodgman against one side of the guard band: keep sign * coordinate <= kGuardBand.
int ClipSide(const ScreenVertex* in, int count, ScreenVertex* out, bool useY, double sign) {
    auto distance = [&](const ScreenVertex& v) { return kGuardBand - sign * (useY ? v.y : v.x); };
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = in[i];
        const ScreenVertex& q = in[(i + 1) % count];
        double dp = distance(p), dq = distance(q);
        if (dp >= 0) out[written++] = p;
        if ((dp >= 0) != (dq >= 0)) {
            // Far vertices leave t imprecise; the crossing lies on the side by definition.
            ScreenVertex crossing = Lerp(p, q, dp / (dp - dq));
            (useY ? crossing.y : crossing.x) = static_cast<float>(sign * kGuardBand);
            out[written++] = crossing;
        }
    }
    return written;
}

void EmitSnapped(const ScreenVertex* v[3], bool clockwise, const ClipRect& clip, std::vector<SetupTriangle>& out) {
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::llrint(double(v[i]->x) * kSubPixel);
        y[i] = std::llrint(double(v[i]->y) * kSubPixel);
    }
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    // Snapping may collapse or flip a sliver; such a piece covers nothing worth drawing.
    if (area == 0 || (area > 0) != clockwise) return;
    if (area < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    SetupTriangle t;
    const int64_t half = kSubPixel / 2;
    t.minX = static_cast<int32_t>(std::max<int64_t>(clip.x0, (std::min({x[0], x[1], x[2]}) - half) >> kSubPixelBits));
    t.minY = static_cast<int32_t>(std::max<int64_t>(clip.y0, (std::min({y[0], y[1], y[2]}) - half) >> kSubPixelBits));
    t.maxX = static_cast<int32_t>(std::min<int64_t>(clip.x1 - 1, (std::max({x[0], x[1], x[2]}) - half) >> kSubPixelBits));
    t.maxY = static_cast<int32_t>(std::min<int64_t>(clip.y1 - 1, (std::max({y[0], y[1], y[2]}) - half) >> kSubPixelBits));
    if (t.minX > t.maxX || t.minY > t.maxY) return;

    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        // E(p) = (xj - xi) * (py - yi) - (yj - yi) * (px - xi), positive inside a clockwise triangle.
        int64_t a = -(y[j] - y[i]), b = x[j] - x[i];
        // Top-left rule: pixels exactly on a top or left edge belong to the triangle, on others not.
        bool topLeft = (a == 0 && b > 0) || a > 0;
        int64_t c = -a * x[i] - b * y[i] + a * half + b * half - (topLeft ? 0 : 1);
        t.edges[i] = {a * kSubPixel, b * kSubPixel, c};
    }

    double x0 = double(x[0]) / kSubPixel, y0 = double(y[0]) / kSubPixel;
    double x10 = double(x[1] - x[0]) / kSubPixel, y10 = double(y[1] - y[0]) / kSubPixel;
    double x20 = double(x[2] - x[0]) / kSubPixel, y20 = double(y[2] - y[0]) / kSubPixel;
    double det = x10 * y20 - x20 * y10;
    double rx = t.minX + 0.5 - x0, ry = t.minY + 0.5 - y0;
    for (int k = 0; k < kAttributes; ++k) {
        double a0 = v[0]->attr[k], a10 = v[1]->attr[k] - a0, a20 = v[2]->attr[k] - a0;
        double ddx = (a10 * y20 - a20 * y10) / det;
        double ddy = (a20 * x10 - a10 * x20) / det;
        t.ddx[k] = static_cast<float>(ddx);
        t.ddy[k] = static_cast<float>(ddy);
        t.value[k] = static_cast<float>(a0 + ddx * rx + ddy * ry);
    }
    out.push_back(t);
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

    if (InsideGuardBand(a) && InsideGuardBand(b) && InsideGuardBand(c)) {
        const ScreenVertex* v[3] = {&a, &b, &c};
        EmitSnapped(v, clockwise, clip, out);
        return;
    }
    ScreenVertex polygon[kMaxClippedVertices] = {a, b, c}, scratch[kMaxClippedVertices];
    int count = 3;
    count = ClipSide(polygon, count, scratch, false, 1.0);
    count = ClipSide(scratch, count, polygon, false, -1.0);
    count = ClipSide(polygon, count, scratch, true, 1.0);
    count = ClipSide(scratch, count, polygon, true, -1.0);
    for (int i = 0; i < count; ++i) {  // whatever rounding did, snapping must not overflow
        polygon[i].x = std::clamp(polygon[i].x, float(-kGuardBand), float(kGuardBand));
        polygon[i].y = std::clamp(polygon[i].y, float(-kGuardBand), float(kGuardBand));
    }
    for (int i = 1; i + 1 < count; ++i) {
        const ScreenVertex* v[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        EmitSnapped(v, clockwise, clip, out);
    }
}

}  // namespace host::raster
