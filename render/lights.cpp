// Point lights in tangent space: the per-frame dynamic lights and the baked static ones.
#include "render/lights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "assets/objects.h"
#include "maths/float4.h"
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

// The lighting of four vertices at once, one in each lane of every vector, each lane taking the
// very steps of the formula for one vertex, masks in place of its early exits. The records are
// turned into fields (and the results back into records) four floats at a time, as the vertex's
// fields lie next to each other.
struct FourVertices {
    Float4 x, y, z;     // position
    Float4 nx, ny, nz;  // normal
    Float4 tx, ty, tz;  // tangent
    Float4 bx, by, bz;  // bitangent
};

// Four floats of a record from byte offset on.
Float4 floatsAt(const MeshVertex& vertex, size_t offset) {
    return loadFloat4(reinterpret_cast<const float*>(reinterpret_cast<const char*>(&vertex) + offset));
}

[[gnu::always_inline]] inline FourVertices loadFour(const MeshVertex* source) {
    constexpr size_t kFloat = sizeof(float);
    Float4 position[4], lastOfTwelve[4], middle[4], lastFour[4];
    for (int k = 0; k < 4; k++) {
        position[k] = floatsAt(source[k], offsetof(MeshVertex, x));                    // x y z -
        lastOfTwelve[k] = floatsAt(source[k], offsetof(MeshVertex, nx) - 3 * kFloat);  // - - - nx
        middle[k] = floatsAt(source[k], offsetof(MeshVertex, ny));                     // ny nz tx ty
        lastFour[k] = floatsAt(source[k], offsetof(MeshVertex, tz));                   // tz bx by bz
    }
    transpose(position);
    transpose(lastOfTwelve);
    transpose(middle);
    transpose(lastFour);
    return {position[0], position[1], position[2], lastOfTwelve[3], middle[0],   middle[1],
            middle[2],   middle[3],   lastFour[0], lastFour[1],     lastFour[2], lastFour[3]};
}

// Lane by lane what invsqrt gives.
Float4 invsqrt4(Float4 x) {
    const Float4 half = x * 0.5f;
    Int4 bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    const UInt4 estimate = 0x5f3759dfu - reinterpret_cast<UInt4>(bits >> 1);
    Float4 y;
    __builtin_memcpy(&y, &estimate, sizeof y);
    return (1.5f - (y * half) * y) * y;
}

// What lighting reads of a light, by value: the stores into the records cannot alias it, so
// it stays in registers across the loop.
struct PointLight {
    float x, y, z, invRadius, intensity;
    float color[3];
};

PointLight pointLight(const Light& light) {
    return {light.localPosition[0], light.localPosition[1], light.localPosition[2],
            light.localInvRadius,   light.intensity,        {light.color[0], light.color[1], light.color[2]}};
}

[[gnu::always_inline]] inline void lightFour(const PointLight light, const MeshVertex* source, DrawVertex* target) {
    const FourVertices v = loadFour(source);
    Float4 dx = light.x - v.x;
    Float4 dy = light.y - v.y;
    Float4 dz = light.z - v.z;
    const Float4 r = invsqrt4(dx * dx + dy * dy + dz * dz);
    dx *= r;
    dy *= r;
    dz *= r;
    const Float4 att = light.intensity * (1.0f - light.invRadius / r);
    const Float4 zero = {};
    const Int4 lit = att > zero;
    const Float4 a2 = att * (v.nx * dx + v.ny * dy + v.nz * dz);
    const Int4 facing = lit & (a2 > zero);
    const Float4 h = greater(zero, (a2 + a2) - 3.0f);  // below 0, 0
    // What each colour gains, -0 where the formula adds nothing: x + -0 is x for every x (a NaN
    // stays a NaN). Then back to one vertex a vector; the alphas gain -0.
    const Float4 none = -zero;
    Float4 add0[4] = {select(lit, (v.tx * dx + v.ty * dy + v.tz * dz) * att, none),
                      select(lit, (v.bx * dx + v.by * dy + v.bz * dz) * att, none), select(facing, a2, none), none};
    Float4 add1[4] = {select(facing, a2 * light.color[0] + h, none), select(facing, a2 * light.color[1] + h, none),
                      select(facing, a2 * light.color[2] + h, none), none};
    transpose(add0);
    transpose(add1);
    for (int k = 0; k < 4; k++) {
        storeFloat4(target[k].color0, loadFloat4(target[k].color0) + add0[k]);
        storeFloat4(target[k].color1, loadFloat4(target[k].color1) + add1[k]);
    }
}

// The last count (< 4) vertices, through copies padded to four.
void lightFewer(const PointLight light, const MeshVertex* source, uint32_t count, DrawVertex* target) {
    MeshVertex vertices[4] = {};
    DrawVertex records[4] = {};
    std::copy(source, source + count, vertices);
    std::copy(target, target + count, records);
    lightFour(light, vertices, records);
    std::copy(records, records + count, target);
}

}  // namespace

void KOV_Lighting(Sub* sub) { lightVertices(sub, sub->vertices, sub->vertexCount, WS->vertices + WS->vertexCount); }

void lightVertices(const Sub* sub, const MeshVertex* source, uint32_t count, DrawVertex* target) {
    for (uint32_t l = 0; l < WS->lightCount; l++) {
        if (!isLitEachFrame(WS->lights[l], sub)) continue;
        const PointLight light = pointLight(WS->lights[l]);
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4) lightFour(light, source + i, target + i);
        if (i < count) lightFewer(light, source + i, count - i, target + i);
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
