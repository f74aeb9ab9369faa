// Point lights in tangent space: the per-frame dynamic lights and the baked static ones.
#include "render/lights.h"

#include <algorithm>
#include <cmath>

#include "assets/objects.h"
#include "maths/maths.h"
#include "platform/workspace.h"

namespace {

// One rule, read in opposite senses by the per-frame and the baking stage.
bool isLitEachFrame(const Light& light, const Sub* sub) {
    return light.type == LIGHT_DYNAMIC || sub->lightMode == SUB_LIT_BY_ALL;
}

float clamp(float value, float low, float high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

// The reciprocal square root and the division are the long part of lighting a vertex. They are
// taken ahead for a run of vertices, from arrays in which the compiler computes several at once;
// the rest of the formula then follows vertex by vertex.
constexpr uint32_t kRun = 64;

struct LightReach {
    float dx[kRun], dy[kRun], dz[kRun];  // from the vertex to the light
    float r[kRun];                        // the fast reciprocal of the distance to the light
    float att[kRun];  // the light's attenuation at the vertex
};

void reachRun(const Light& light, const MeshVertex* source, uint32_t size, LightReach& reach) {
    const float lx = light.localPosition[0], ly = light.localPosition[1], lz = light.localPosition[2];
    for (uint32_t i = 0; i < size; i++) {
        reach.dx[i] = lx - source[i].x;
        reach.dy[i] = ly - source[i].y;
        reach.dz[i] = lz - source[i].z;
    }
    const float invRadius = light.localInvRadius;
    const float intensity = light.intensity;
    for (uint32_t i = 0; i < size; i++) {
        const float dx = reach.dx[i], dy = reach.dy[i], dz = reach.dz[i];
        const float r = invsqrt(dx * dx + dy * dy + dz * dz);
        reach.r[i] = r;
        reach.att[i] = intensity * (1.0f - invRadius / r);
    }
}

void lightRun(const Light& light, const LightReach& reach, const MeshVertex* source, uint32_t size,
              DrawVertex* target) {
    const float red = light.color[0], green = light.color[1], blue = light.color[2];
    for (uint32_t i = 0; i < size; i++) {
        const float att = reach.att[i];
        if (!(att > 0.0f)) continue;
        const MeshVertex& s = source[i];
        DrawVertex& t = target[i];
        const float r = reach.r[i];
        const float dx = reach.dx[i] * r;
        const float dy = reach.dy[i] * r;
        const float dz = reach.dz[i] * r;
        t.color0[0] += (s.tx * dx + s.ty * dy + s.tz * dz) * att;
        t.color0[1] += (s.bx * dx + s.by * dy + s.bz * dz) * att;
        const float a2 = att * (s.nx * dx + s.ny * dy + s.nz * dz);
        if (!(a2 > 0.0f)) continue;
        float h = (a2 + a2) - 3.0f;
        if (h < 0.0f) h = 0.0f;
        t.color0[2] += a2;
        t.color1[0] += a2 * red + h;
        t.color1[1] += a2 * green + h;
        t.color1[2] += a2 * blue + h;
    }
}

}  // namespace

void KOV_Lighting(Sub* sub) { lightVertices(sub, sub->vertices, sub->vertexCount, WS->vertices + WS->vertexCount); }

void lightVertices(const Sub* sub, const MeshVertex* source, uint32_t count, DrawVertex* target) {
    LightReach reach;
    for (uint32_t l = 0; l < WS->lightCount; l++) {
        const Light& light = WS->lights[l];
        if (!isLitEachFrame(light, sub)) continue;
        for (uint32_t first = 0; first < count; first += kRun) {
            const uint32_t size = std::min(kRun, count - first);
            reachRun(light, source + first, size, reach);
            lightRun(light, reach, source + first, size, target + first);
        }
    }
}

void KOV_PreLight(Sub* sub) {
    for (uint32_t i = 0; i < sub->vertexCount; i++) {
        MeshVertex& vertex = sub->vertices[i];
        const MeshVertex s = vertex;
        float p[4] = {s.color0[0], s.color0[1], s.color0[2], s.color0[3]};
        float q[4] = {s.color1[0], s.color1[1], s.color1[2], s.color1[3]};

        for (int32_t l = 0; l < static_cast<int32_t>(WS->lightCount); l++) {
            const Light& light = WS->lights[l];
            if (isLitEachFrame(light, sub)) continue;
            float dx = light.position[0] - s.x;
            float dy = light.position[1] - s.y;
            float dz = light.position[2] - s.z;
            const float len = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
            // A vertex on the light has no direction towards it: it gets nothing, as each frame's lighting gives.
            if (len == 0.0f) continue;
            const float r = static_cast<float>(1.0 / len);
            dx *= r;
            dy *= r;
            dz *= r;
            const float att = light.intensity * (1.0f - light.invRadius / r);
            if (!(att > 0.0f)) continue;
            p[0] += (s.tx * dx + s.ty * dy + s.tz * dz) * att;
            p[1] += (s.bx * dx + s.by * dy + s.bz * dz) * att;
            const float a2 = att * (s.nx * dx + s.ny * dy + s.nz * dz);
            if (!(a2 > 0.0f)) continue;
            float h = static_cast<float>(static_cast<double>(a2 + a2) - 2.8);
            if (h < 0.0f) h = 0.0f;
            p[2] += a2;
            q[0] += light.color[0] * a2 + h;
            q[1] += light.color[1] * a2 + h;
            q[2] += light.color[2] * a2 + h;
        }

        for (int c = 0; c < 3; c++) {
            p[c] = clamp(p[c], -1.0f, 1.0f);
            q[c] = clamp(q[c], 0.0f, 1.0f);
        }
        for (int c = 0; c < 4; c++) {
            vertex.color0[c] = p[c];
            vertex.color1[c] = q[c];
        }
    }
}
