// Polygons of four or more corners: ear clipping in the polygon's plane, so that concave
// polygons come out right.
#include <cmath>
#include "assets/obj_load.h"

namespace {

// Twice the signed area of a, b, c in the plane; positive when they run counter-clockwise.
double area2(const ObjPolygonCorner& a, const ObjPolygonCorner& b, const ObjPolygonCorner& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Projects the corners onto the plane of the polygon's Newell normal, oriented so that they run
// counter-clockwise there; false when the polygon has no plane (collinear or not finite).
bool project(const ObjLoad* load, ObjPolygonCorner* corners, uint32_t n) {
    double normal[3] = {0.0, 0.0, 0.0};
    for (uint32_t i = 0; i < n; i++) {
        const Vector& p = load->positions[corners[i].corner.position].point;
        const Vector& q = load->positions[corners[(i + 1) % n].corner.position].point;
        normal[0] += (double(p.y) - q.y) * (double(p.z) + q.z);
        normal[1] += (double(p.z) - q.z) * (double(p.x) + q.x);
        normal[2] += (double(p.x) - q.x) * (double(p.y) + q.y);
    }
    int drop = 0;  // the axis the plane is most nearly across
    for (int axis = 1; axis < 3; axis++)
        if (std::fabs(normal[axis]) > std::fabs(normal[drop])) drop = axis;
    if (!(std::fabs(normal[drop]) > 0.0) || !std::isfinite(normal[drop])) return false;
    const int first = (drop + 1) % 3, second = (drop + 2) % 3;
    const double sense = normal[drop] > 0.0 ? 1.0 : -1.0;
    for (uint32_t i = 0; i < n; i++) {
        const Vector& p = load->positions[corners[i].corner.position].point;
        const float coordinate[3] = {p.x, p.y, p.z};
        corners[i].x = sense * coordinate[first];
        corners[i].y = coordinate[second];
        corners[i].previous = i == 0 ? n - 1 : i - 1;
        corners[i].next = i + 1 == n ? 0 : i + 1;
    }
    return true;
}

// Whether p lies inside or on the triangle a, b, c (counter-clockwise).
bool within(const ObjPolygonCorner& p, const ObjPolygonCorner& a, const ObjPolygonCorner& b,
            const ObjPolygonCorner& c) {
    return area2(a, b, p) >= 0.0 && area2(b, c, p) >= 0.0 && area2(c, a, p) >= 0.0;
}

bool samePlace(const ObjPolygonCorner& p, const ObjPolygonCorner& q) { return p.x == q.x && p.y == q.y; }

// Corner b is an ear when it turns left and no other corner that turns right (or not at all)
// lies in its triangle; only such corners can. Each corner looked at spends one of the budget.
bool isEar(ObjPolygonCorner* corners, uint32_t b, uint64_t* budget) {
    const ObjPolygonCorner& pa = corners[corners[b].previous];
    const ObjPolygonCorner& pb = corners[b];
    const ObjPolygonCorner& pc = corners[corners[b].next];
    if (!(area2(pa, pb, pc) > 0.0)) return false;
    if (*budget == 0) return true;
    for (uint32_t p = pc.next; p != pb.previous; p = corners[p].next) {
        --*budget;
        const ObjPolygonCorner& pp = corners[p];
        if (samePlace(pp, pa) || samePlace(pp, pb) || samePlace(pp, pc)) continue;
        if (area2(corners[pp.previous], pp, corners[pp.next]) <= 0.0 && within(pp, pa, pb, pc)) return false;
    }
    return true;
}

ObjFace faceOf(const ObjCorner& a, const ObjCorner& b, const ObjCorner& c) {
    return {{a.position, b.position, c.position}, {a.texCoord, b.texCoord, c.texCoord}, {a.normal, b.normal, c.normal}};
}

}  // namespace

// Polygons without a plane, and whatever is left once the budget of corner tests is spent
// (it bounds the work on hostile files to a multiple of the line's length), are cut as fans.
void TriangulatePolygon(const ObjLoad* load, ObjPolygonCorner* corners, uint32_t n, ObjFace* faces) {
    if (n == 3 || !project(load, corners, n)) {
        for (uint32_t i = 1; i + 1 < n; i++)
            faces[i - 1] = faceOf(corners[0].corner, corners[i].corner, corners[i + 1].corner);
        return;
    }
    uint64_t budget = 16ull * n * (n < 256 ? n : 256);
    uint32_t b = 0;
    for (uint32_t left = n, out = 0; left > 3; left--, out++) {
        uint32_t tries = 0;
        while (tries < left && !isEar(corners, b, &budget)) {
            b = corners[b].next;
            tries++;
        }
        // With no ear at all (a polygon that crosses itself), the corner reached is cut anyway.
        ObjPolygonCorner& ear = corners[b];
        faces[out] = faceOf(corners[ear.previous].corner, ear.corner, corners[ear.next].corner);
        corners[ear.previous].next = ear.next;
        corners[ear.next].previous = ear.previous;
        b = ear.next;
    }
    const ObjPolygonCorner& last = corners[b];
    faces[n - 3] = faceOf(corners[last.previous].corner, last.corner, corners[last.next].corner);
}
