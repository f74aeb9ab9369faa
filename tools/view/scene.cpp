#include "tools/view/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/demo.h"
#include "assets/objects.h"
#include "maths/maths.h"
#include "platform/workspace.h"
#include "render/batchs.h"
#include "tools/common/material_name.h"

namespace {

// The pipeline leaves out, with one line, a Sub that does not fit the buffers; the viewer
// refuses such a model up front instead, with its reason. Clipping may add vertices and
// triangles, so half of each buffer is the most a Sub may take.
bool fitsTheBuffers(const Object& object) {
    for (uint32_t s = 0; s < object.subCount && s < MAX_SUBS; ++s) {
        const Sub* sub = object.subs[s];
        if (!sub) continue;
        if (sub->vertexCount > WS->vertexCapacity / 2 || uint64_t(sub->triangleCount) * 3 > WS->indexCapacity / 2) {
            std::fprintf(stderr, "quorvex-view: sub %u is too large to draw (%u vertices, %u triangles)\n", s,
                         sub->vertexCount, sub->triangleCount);
            return false;
        }
    }
    return true;
}

}  // namespace

float FrameModel(Object& object) {
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t s = 0; s < object.subCount && s < MAX_SUBS; ++s) {
        Sub* sub = object.subs[s];
        if (!sub || sub->vertexCount == 0) continue;
        KOV_SetBoundingBox(sub);
        low[0] = std::min(low[0], sub->minX), high[0] = std::max(high[0], sub->maxX);
        low[1] = std::min(low[1], sub->minY), high[1] = std::max(high[1], sub->maxY);
        low[2] = std::min(low[2], sub->minZ), high[2] = std::max(high[2], sub->maxZ);
    }
    if (!(low[0] <= high[0])) return 0.0f;
    if (!fitsTheBuffers(object)) return 0.0f;
    float centre[3], radius = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (low[axis] + high[axis]) * 0.5f;
        float half = (high[axis] - low[axis]) * 0.5f;
        radius += half * half;
    }
    radius = std::sqrt(radius);
    for (uint32_t s = 0; s < object.subCount && s < MAX_SUBS; ++s) {
        Sub* sub = object.subs[s];
        if (!sub) continue;
        for (uint32_t i = 0; i < sub->vertexCount; ++i) {
            sub->vertices[i].x -= centre[0];
            sub->vertices[i].y -= centre[1];
            sub->vertices[i].z -= centre[2];
        }
    }
    return radius > 0.0f && std::isfinite(radius) ? kFramedRadius / radius : 0.0f;
}

namespace {

// The model placed as the orbit says, onto the view matrix, as on a turntable: the tilt about
// the screen's horizontal axis acts after the turn about the model's vertical axis. One
// placement turns before it tilts, so this takes two, the lights carried through both.
void placeModel(float scale, const Orbit& orbit) {
    KOV_SetModelMatrix(0.0f, 0.0f, -orbit.distance, orbit.pitch, 0.0f, 0.0f, 1.0f);
    float world[MAX_LIGHTS][3];
    for (uint32_t i = 0; i < WS->lightCount && i < MAX_LIGHTS; ++i) {
        Light& light = WS->lights[i];
        std::copy(light.position, light.position + 3, world[i]);
        std::copy(light.localPosition, light.localPosition + 3, light.position);
    }
    KOV_SetModelMatrix(0.0f, 0.0f, 0.0f, 0.0f, orbit.yaw, 0.0f, scale);
    for (uint32_t i = 0; i < WS->lightCount && i < MAX_LIGHTS; ++i)
        std::copy(world[i], world[i] + 3, WS->lights[i].position);
}

// The query answers whether the ray leaves the box before a distance: the least such distance
// is where it leaves, found by halving.
float exitDistance(const float* origin, const float* direction, const Sub* sub) {
    float far = 1.0f;
    while (!KOV_RayBoxQuery(origin, direction, sub, far)) {
        far *= 2.0f;
        if (far > 1e30f) return INFINITY;
    }
    float near = 0.0f;
    for (int step = 0; step < 32; ++step) {
        float middle = (near + far) * 0.5f;
        (KOV_RayBoxQuery(origin, direction, sub, middle) ? far : near) = middle;
    }
    return far;
}

}  // namespace

void DrawScene(Object& object, float scale, const Orbit& orbit, int32_t microseconds) {
    KOV_SwitchBuffer();
    KOV_ClearZBuffer();
    IWarp3D->W3D_LockHardware(WS->context);
    SetFlickeringLight(microseconds);
    KOV_SetViewMatrix(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    for (uint32_t s = 0; s < object.subCount && s < MAX_SUBS; ++s) {
        Sub* sub = object.subs[s];
        if (!sub || sub->vertexCount == 0) continue;
        KOV_SetBoundingBox(sub);
        kovPushMatrix();
        placeModel(scale, orbit);
        KOV_RenderSub(sub);
        kovPopMatrix();
    }
    IWarp3D->W3D_UnLockHardware(WS->context);
}

void ShowEmptyFrame() {
    KOV_SwitchBuffer();
    KOV_ClearZBuffer();
}

int SubUnderPointer(const Object& object, float scale, const Orbit& orbit) {
    KOV_SetViewMatrix(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    kovPushMatrix();
    placeModel(scale, orbit);
    kovMatrixInvert();
    KOV_CreateMouseRay();  // in the model's own space, where the boxes are
    kovPopMatrix();
    int nearest = -1;
    float nearestExit = INFINITY;
    for (uint32_t s = 0; s < object.subCount && s < MAX_SUBS; ++s) {
        const Sub* sub = object.subs[s];
        if (!sub || sub->vertexCount == 0) continue;
        float exit = exitDistance(WS->rayOrigin, WS->rayDirection, sub);
        if (exit < nearestExit) nearestExit = exit, nearest = int(s);
    }
    return nearest;
}

std::string SubLabel(const Object& object, int s) {
    std::string label = "sub " + std::to_string(s);
    const Sub* sub = s >= 0 && s < int(MAX_SUBS) ? object.subs[s] : nullptr;
    if (!sub || sub->material >= WS->materialCount || !WS->materials[sub->material]) return label;
    return label + ": " + MaterialName(WS->materials[sub->material]->name);
}
