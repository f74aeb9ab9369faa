// Object space to eye space: mesh vertices and particle quads into the WorkSpace buffers.
#include "render/transform.h"

#include <algorithm>
#include <cmath>

#include "assets/objects.h"
#include "maths/float4.h"
#include "platform/workspace.h"
#include "render/particles.h"

// The matrix is taken by columns, so that a vertex's three coordinates are computed side by side,
// in the lanes of one vector sum of three products and the translation: each coordinate's sum
// keeps the order of its row, ((m0 x + m1 y) + m2 z) + m3.
void transformVertices(const MeshVertex* source, uint32_t count, DrawVertex* target) {
    const float* m = WS->matrix->m;
    Float4 column[4];
    for (int c = 0; c < 4; c++) column[c] = Float4{m[c], m[4 + c], m[8 + c], 0.0f};

    for (uint32_t i = 0; i < count; i++) {
        const MeshVertex& s = source[i];
        DrawVertex& t = target[i];
        const Float4 eye = column[0] * s.x + column[1] * s.y + column[2] * s.z + column[3];
        t.x = eye[0];
        t.y = eye[1];
        t.z = eye[2];
        storeFloat4(t.color0, loadFloat4(s.color0));
        storeFloat4(t.color1, loadFloat4(s.color1));
        t.tex0[0] = s.u;
        t.tex0[1] = s.v;
    }
}

void KOV_Transform(Sub* sub) { transformVertices(sub->vertices, sub->vertexCount, WS->vertices + WS->vertexCount); }

void KOV_TransformParticle(Particle* p) {
    const float* m = WS->matrix->m;
    const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3];
    const float m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7];
    const float m8 = m[8], m9 = m[9], m10 = m[10], m11 = m[11];

    DrawVertex* vertices = WS->vertices;
    uint32_t* indices = WS->indices;
    uint32_t n = 0;
    uint32_t k = 0;
    // Four vertices and six indices a particle: a set larger than the buffers draws the
    // particles that fit.
    const uint32_t count = std::min({p->count, WS->vertexCapacity / 4, WS->indexCapacity / 6});
    for (uint32_t i = 0; i < count; i++) {
        const ParticleEntry& e = p->entries[i];
        const float cx = m0 * e.x + m1 * e.y + m2 * e.z + m3;
        const float cy = m4 * e.x + m5 * e.y + m6 * e.z + m7;
        const float cz = m8 * e.x + m9 * e.y + m10 * e.z + m11;
        // The quad's corners lie on the diagonals, an eighth of a turn off the angle.
        const float a = static_cast<float>(static_cast<double>(e.angle) - 0.7853981635);
        const float c = static_cast<float>(std::cos(-static_cast<double>(a)) * e.size);
        const float s = static_cast<float>(std::sin(-static_cast<double>(a)) * e.size);

        const float corners[4][4] = {
            {cx - c, cy + s, 0.0f, 0.0f},
            {cx + s, cy + c, 1.0f, 0.0f},
            {cx + c, cy - s, 1.0f, 1.0f},
            {cx - s, cy - c, 0.0f, 1.0f},
        };
        for (int q = 0; q < 4; q++) {
            DrawVertex& t = vertices[n + q];
            t.x = corners[q][0];
            t.y = corners[q][1];
            t.z = cz;
            t.color0[0] = e.r;
            t.color0[1] = e.g;
            t.color0[2] = e.b;
            t.color0[3] = e.a;
            t.tex0[0] = corners[q][2];
            t.tex0[1] = corners[q][3];
        }

        const uint32_t first = 4 * i;
        const uint32_t quad[6] = {first, first + 2, first + 1, first, first + 3, first + 2};
        for (int q = 0; q < 6; q++) indices[k + q] = quad[q];
        n += 4;
        k += 6;
    }
    WS->vertexCount = n;
    WS->indexCount = k;
}
