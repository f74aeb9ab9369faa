// Face frames (normal, tangent, bitangent) and their sums over the faces around each position.
// Where texture coordinates give no tangent (all on one line, or none at all) and where the
// sums cancel, the frame is built from the normal, so that every vertex has a finite one.
#include <cmath>
#include "assets/obj_load.h"

namespace {

Vector minus(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void accumulate(Vector* sum, const Vector& term) {
    sum->x += term.x;
    sum->y += term.y;
    sum->z += term.z;
}

// A unit vector as Normalize leaves it; anything else (zero, overflowed, NaN) is not.
bool isUnit(const Vector& v) {
    const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    return length2 > 0.5f && length2 < 1.5f;
}

Vector trueCross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A tangent across the normal's axis of least extent, and the bitangent that completes a
// right-handed frame (tangent x bitangent = normal), as texture coordinates along x and y give
// on a face facing +z.
void frameFromNormal(const Vector& normal, Vector* tangent, Vector* bitangent) {
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const Vector axis = ax <= ay && ax <= az ? Vector{1.0f, 0.0f, 0.0f}
                        : ay <= az           ? Vector{0.0f, 1.0f, 0.0f}
                                             : Vector{0.0f, 0.0f, 1.0f};
    const float along = axis.x * normal.x + axis.y * normal.y + axis.z * normal.z;
    *tangent = Normalize({axis.x - along * normal.x, axis.y - along * normal.y, axis.z - along * normal.z});
    *bitangent = trueCross(normal, *tangent);
}

}  // namespace

bool FaceFrame(const ObjLoad* load, const ObjFace& face, Vector* normal, Vector* tangent, Vector* bitangent) {
    const Vector p0 = load->positions[face.position[0]].point;
    const Vector p1 = load->positions[face.position[1]].point;
    const Vector p2 = load->positions[face.position[2]].point;
    const ObjTexCoord t0 = CornerTexCoord(load, face.texCoord[0]);
    const ObjTexCoord t1 = CornerTexCoord(load, face.texCoord[1]);
    const ObjTexCoord t2 = CornerTexCoord(load, face.texCoord[2]);

    // Cross negates the y component; undoing it gives the true normal of the winding.
    *normal = Normalize(Cross(minus(p1, p0), minus(p2, p0)));
    normal->y = -normal->y;
    if (!isUnit(*normal)) return false;

    const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    float t[3], b[3];
    for (int c = 0; c < 3; c++) {
        const Vector k = Normalize(Cross({e1[c], t1.u - t0.u, t1.v - t0.v}, {e2[c], t2.u - t0.u, t2.v - t0.v}));
        t[c] = k.y / k.x;
        b[c] = k.z / k.x;
    }
    *tangent = Normalize({t[0], t[1], t[2]});
    *bitangent = Normalize({b[0], b[1], b[2]});
    if (!isUnit(*tangent) || !isUnit(*bitangent)) frameFromNormal(*normal, tangent, bitangent);
    return true;
}

namespace {

// A position that no face with area gives a normal takes that of the first face naming it.
void fillMissingNormals(ObjLoad* load) {
    for (uint32_t f = 0; f < load->read.faces; f++) {
        const ObjFace& face = load->faces[f];
        for (int c = 0; c < 3; c++) {
            ObjPosition& position = load->positions[face.position[c]];
            if (isUnit(position.normal)) continue;
            Vector normal = Normalize(Cross(minus(load->positions[face.position[1]].point,
                                                  load->positions[face.position[0]].point),
                                            minus(load->positions[face.position[2]].point,
                                                  load->positions[face.position[0]].point)));
            normal.y = -normal.y;
            position.normal = isUnit(normal) ? normal : Vector{0.0f, 0.0f, 1.0f};
        }
    }
}

}  // namespace

// Summing face by face in file order adds each position's terms in the same order as a
// search over all faces per position would, at the cost of one pass.
void SmoothFrames(ObjLoad* load) {
    for (uint32_t f = 0; f < load->read.faces; f++) {
        const ObjFace& face = load->faces[f];
        Vector normal, tangent, bitangent;
        if (!FaceFrame(load, face, &normal, &tangent, &bitangent)) continue;
        for (int c = 0; c < 3; c++) {
            const uint32_t p = face.position[c];
            if ((c > 0 && p == face.position[0]) || (c > 1 && p == face.position[1])) continue;  // once per face
            ObjPosition& position = load->positions[p];
            accumulate(&position.normal, normal);
            accumulate(&position.tangent, tangent);
            accumulate(&position.bitangent, bitangent);
        }
    }
    FinishFrames(load);
}

void FinishFrames(ObjLoad* load) {
    bool normalsMissing = false;
    for (uint32_t p = 0; p < load->counted.positions; p++) {
        ObjPosition& position = load->positions[p];
        position.normal = Normalize(position.normal);
        normalsMissing = normalsMissing || !isUnit(position.normal);
    }
    if (normalsMissing) fillMissingNormals(load);
    for (uint32_t p = 0; p < load->counted.positions; p++) {
        ObjPosition& position = load->positions[p];
        position.tangent = Normalize(position.tangent);
        position.bitangent = Normalize(position.bitangent);
        if (!isUnit(position.tangent) || !isUnit(position.bitangent))
            frameFromNormal(position.normal, &position.tangent, &position.bitangent);
    }
}
