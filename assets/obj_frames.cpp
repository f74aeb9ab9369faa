// Face frames (normal, tangent, bitangent) and their sums over the faces around each position.
#include "assets/obj_load.h"

namespace {

Vector minus(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void accumulate(Vector* sum, const Vector& term) {
    sum->x += term.x;
    sum->y += term.y;
    sum->z += term.z;
}

}  // namespace

void FaceFrame(const ObjLoad* load, const ObjFace& face, Vector* normal, Vector* tangent, Vector* bitangent) {
    const Vector p0 = load->positions[face.position[0]].point;
    const Vector p1 = load->positions[face.position[1]].point;
    const Vector p2 = load->positions[face.position[2]].point;
    const ObjTexCoord t0 = CornerTexCoord(load, face.texCoord[0]);
    const ObjTexCoord t1 = CornerTexCoord(load, face.texCoord[1]);
    const ObjTexCoord t2 = CornerTexCoord(load, face.texCoord[2]);

    // Cross negates the y component; undoing it gives the true normal of the winding.
    *normal = Normalize(Cross(minus(p1, p0), minus(p2, p0)));
    normal->y = -normal->y;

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
}

// Summing face by face in file order adds each position's terms in the same order as a
// search over all faces per position would, at the cost of one pass.
void SmoothFrames(ObjLoad* load) {
    for (uint32_t f = 0; f < load->read.faces; f++) {
        const ObjFace& face = load->faces[f];
        Vector normal, tangent, bitangent;
        FaceFrame(load, face, &normal, &tangent, &bitangent);
        for (int c = 0; c < 3; c++) {
            const uint32_t p = face.position[c];
            if ((c > 0 && p == face.position[0]) || (c > 1 && p == face.position[1])) continue;  // once per face
            ObjPosition& position = load->positions[p];
            accumulate(&position.normal, normal);
            accumulate(&position.tangent, tangent);
            accumulate(&position.bitangent, bitangent);
        }
    }
    for (uint32_t p = 0; p < load->counted.positions; p++) {
        ObjPosition& position = load->positions[p];
        position.normal = Normalize(position.normal);
        position.tangent = Normalize(position.tangent);
        position.bitangent = Normalize(position.bitangent);
    }
}
