#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "maths/maths.h"
#include "render/lights.h"
#include "render/transform.h"
#include "tests/render/pipeline_fixture.h"

namespace {

Light pointLight(float x, float y, float z, float invRadius, float intensity, int32_t type) {
    Light light{};
    light.position[0] = light.localPosition[0] = x;
    light.position[1] = light.localPosition[1] = y;
    light.position[2] = light.localPosition[2] = z;
    light.invRadius = light.localInvRadius = invRadius;
    light.intensity = intensity;
    light.type = type;
    return light;
}

void setColor(Light& light, float r, float g, float b) {
    light.color[0] = r;
    light.color[1] = g;
    light.color[2] = b;
}

class LightingTest : public PipelineTest {
protected:
    // Lights one vertex at the origin facing +z (tangent +x, bitangent +y), colours from zero.
    const DrawVertex& lightVertex(const MeshVertex& vertex, int32_t lightMode = 1) {
        mesh_.vertices = {vertex};
        Sub* sub = mesh_.finish();
        sub->lightMode = lightMode;
        KOV_Transform(sub);
        KOV_Lighting(sub);
        return drawn(WS->vertexCount);
    }
    void addLight(const Light& light) { WS->lights[WS->lightCount++] = light; }

    TestMesh mesh_;
};

void expectColours(const DrawVertex& v, const float (&c0)[3], const float (&c1)[3]) {
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(v.color0[k], c0[k]) << "color0[" << k << "]";
        EXPECT_FLOAT_EQ(v.color1[k], c1[k]) << "color1[" << k << "]";
    }
    EXPECT_EQ(v.color0[3], 1.0f);
    EXPECT_EQ(v.color1[3], 1.0f);
}

struct LightCase {
    const char* name;
    float position[3];
    float invRadius, intensity;
    float color[3];
    float normalZ;
};

const LightCase kCases[] = {
    {"facing at distance 2", {0, 0, 2}, 0.25f, 1.0f, {1, 0.5f, 0}, 1.0f},
    {"off axis, all three frame components", {0.6f, 0.8f, 1.0f}, 0.1f, 1.4f, {0.2f, 0.4f, 0.6f}, 1.0f},
    {"facing away: tangent frame only", {1, 0, 1}, 0.0f, 1.0f, {1, 1, 1}, -1.0f},
    {"beyond the range", {0, 0, 2}, 0.5f, 1.0f, {1, 1, 1}, 1.0f},
    {"close and strong: the highlight", {0, 0, 0.001f}, 0.0f, 3.0f, {0, 0, 0}, 1.0f},
};

// What one light gives a vertex at the origin with the frame +x, +y and normal (0, 0, normalZ),
// by the lighting formula in double precision: the direction to the light scaled by the fast
// reciprocal square root r of its squared length, the attenuation intensity x (1 - invRadius / r);
// the light vector is the direction in the frame times the attenuation, and a vertex facing the
// light also gets a2 = attenuation x (normal . direction) over the light's colour, plus the
// highlight max(0, 2 a2 - 3).
struct Colours {
    float color0[3] = {};
    float color1[3] = {};
};
Colours byTheFormula(const LightCase& c, int lights = 1) {
    const double x = c.position[0], y = c.position[1], z = c.position[2];
    const double r = invsqrt(c.position[0] * c.position[0] + c.position[1] * c.position[1] +
                             c.position[2] * c.position[2]);
    const double attenuation = c.intensity * (1.0 - c.invRadius / r);
    Colours colours;
    if (attenuation <= 0) return colours;
    const double a2 = attenuation * c.normalZ * z * r;
    colours.color0[0] = float(lights * attenuation * x * r);
    colours.color0[1] = float(lights * attenuation * y * r);
    if (a2 <= 0) return colours;
    const double highlight = std::max(0.0, 2 * a2 - 3);
    colours.color0[2] = float(lights * a2);
    for (int k = 0; k < 3; k++) colours.color1[k] = float(lights * (a2 * c.color[k] + highlight));
    return colours;
}

Light lightOf(const LightCase& c, int32_t type) {
    Light light = pointLight(c.position[0], c.position[1], c.position[2], c.invRadius, c.intensity, type);
    setColor(light, c.color[0], c.color[1], c.color[2]);
    return light;
}

TEST_F(LightingTest, DynamicLightContributions) {
    for (const LightCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WS->lightCount = 0;
        addLight(lightOf(c, LIGHT_DYNAMIC));
        MeshVertex vertex = meshVertex(0, 0, 0);
        vertex.nz = c.normalZ;
        const Colours expected = byTheFormula(c);
        expectColours(lightVertex(vertex), expected.color0, expected.color1);
    }
}

TEST_F(LightingTest, WithoutDynamicLightsTheMeshColoursStay) {
    MeshVertex vertex = meshVertex(0, 0, 0);
    vertex.color0[0] = 0.25f;
    vertex.color1[2] = 0.75f;
    expectColours(lightVertex(vertex), {0.25f, 0, 0}, {0, 0, 0.75f});

    addLight(pointLight(0, 0, 2, 0.0f, 1.0f, 1));  // static, and the Sub is not lit by all
    expectColours(lightVertex(vertex), {0.25f, 0, 0}, {0, 0, 0.75f});
}

TEST_F(LightingTest, ASubLitByAllTakesStaticLightsToo) {
    addLight(lightOf(kCases[0], 1));
    const Colours expected = byTheFormula(kCases[0]);
    expectColours(lightVertex(meshVertex(0, 0, 0), SUB_LIT_BY_ALL), expected.color0, expected.color1);
}

TEST_F(LightingTest, AVertexOnTheLightGetsNothingAndStaysFinite) {
    addLight(pointLight(0, 0, 0, 0.01f, 1.0f, LIGHT_DYNAMIC));
    setColor(WS->lights[0], 1, 1, 1);
    const DrawVertex& v = lightVertex(meshVertex(0, 0, 0));
    expectColours(v, {0, 0, 0}, {0, 0, 0});
    for (int k = 0; k < 4; k++) EXPECT_TRUE(std::isfinite(v.color0[k]) && std::isfinite(v.color1[k]));
}

TEST_F(LightingTest, TwoIdenticalLightsAddTwice) {
    addLight(lightOf(kCases[1], LIGHT_DYNAMIC));
    addLight(lightOf(kCases[1], LIGHT_DYNAMIC));
    const Colours expected = byTheFormula(kCases[1], 2);
    expectColours(lightVertex(meshVertex(0, 0, 0)), expected.color0, expected.color1);
}

TEST_F(LightingTest, LightsTheRecordsFromTheBatchBase) {
    WS->vertexCount = 7;
    addLight(lightOf(kCases[0], LIGHT_DYNAMIC));
    EXPECT_FLOAT_EQ(lightVertex(meshVertex(0, 0, 0)).color0[2], byTheFormula(kCases[0]).color0[2]);
    EXPECT_EQ(drawn(0).color0[2], 0.0f);
}

class PreLightTest : public PipelineTest {
protected:
    MeshVertex& preLight(const MeshVertex& vertex, int32_t lightMode = 1, int times = 1) {
        mesh_.vertices = {vertex};
        Sub* sub = mesh_.finish();
        sub->lightMode = lightMode;
        for (int i = 0; i < times; i++) KOV_PreLight(sub);
        return mesh_.vertices[0];
    }
    void addLight(const Light& light) { WS->lights[WS->lightCount++] = light; }

    TestMesh mesh_;
};

void expectMeshColours(const MeshVertex& v, const float (&c0)[4], const float (&c1)[4]) {
    for (int k = 0; k < 4; k++) {
        EXPECT_FLOAT_EQ(v.color0[k], c0[k]) << "color0[" << k << "]";
        EXPECT_FLOAT_EQ(v.color1[k], c1[k]) << "color1[" << k << "]";
    }
}

TEST_F(PreLightTest, OnlyDynamicLightsStillClamp) {
    addLight(pointLight(0, 0, 1, 0.0f, 1.0f, LIGHT_DYNAMIC));
    MeshVertex vertex = meshVertex(0, 0, 0);
    vertex.color0[0] = 1.5f;
    vertex.color0[1] = -3.0f;
    vertex.color0[3] = 7.0f;
    vertex.color1[0] = -0.2f;
    vertex.color1[1] = 0.5f;
    vertex.color1[3] = -2.0f;
    expectMeshColours(preLight(vertex), {1.0f, -1.0f, 0, 7.0f}, {0, 0.5f, 0, -2.0f});
}

TEST_F(PreLightTest, ASubLitByAllIsLeftAsItIs) {
    addLight(pointLight(0, 0, 1, 0.0f, 1.0f, 1));
    MeshVertex vertex = meshVertex(0, 0, 0);
    vertex.color0[0] = 0.5f;
    vertex.color1[1] = 0.25f;
    expectMeshColours(preLight(vertex, SUB_LIT_BY_ALL), {0.5f, 0, 0, 1}, {0, 0.25f, 0, 1});
}

// Exact square root: a light straight ahead at distance 2 with no range gives a2 = 0.8 at
// intensity 0.8; two of them reach 1.6 before the clamp, with no highlight (1.6 < 2.8).
TEST_F(PreLightTest, TwoStaticWhiteLightsClampAtOne) {
    Light light = pointLight(0, 0, 2, 0.0f, 0.8f, 1);
    setColor(light, 1, 1, 1);
    addLight(light);
    addLight(light);
    expectMeshColours(preLight(meshVertex(0, 0, 0)), {0, 0, 1.0f, 1}, {1.0f, 1.0f, 1.0f, 1});
}

TEST_F(PreLightTest, UsesTheExactDistanceAndItsOwnHighlightOffset) {
    // a2 = 1.45: above the baking threshold of 1.4, below the per-frame one of 1.5.
    Light light = pointLight(0, 0, 4, 0.0f, 1.45f, 1);
    setColor(light, 0.25f, 0, 0);
    addLight(light);
    MeshVertex vertex = meshVertex(0, 0, 0);
    vertex.color0[2] = -1.0f;  // keeps the light vector inside the clamp
    const MeshVertex& v = preLight(vertex);
    // The offset is subtracted in double precision: 2.9000001 - 2.8 rounds to 0.1000001,
    // where single precision would give 0.10000014.
    const float h = static_cast<float>(static_cast<double>(1.45f * 2) - 2.8);
    EXPECT_EQ(v.color0[2], -1.0f + 1.45f);
    EXPECT_EQ(v.color1[1], h);
    EXPECT_NE(v.color1[1], 1.45f * 2 - 2.8f);
    EXPECT_EQ(v.color1[0], 0.25f * 1.45f + h);
}

TEST_F(PreLightTest, OutOfRangeAndCoincidentLightsAddNothing) {
    addLight(pointLight(0, 0, 2, 0.5f, 1.0f, 1));   // distance x invRadius = 1
    addLight(pointLight(0, 0, 0, 0.01f, 1.0f, 1));  // on the vertex: no direction
    setColor(WS->lights[1], 1, 1, 1);
    const MeshVertex& v = preLight(meshVertex(0, 0, 0));
    expectMeshColours(v, {0, 0, 0, 1}, {0, 0, 0, 1});
}

TEST_F(PreLightTest, CallingTwiceDoublesTheContribution) {
    Light light = pointLight(3, 0, 4, 0.0f, 0.5f, 1);  // distance 5: direction (0.6, 0, 0.8)
    setColor(light, 1, 0, 0);
    addLight(light);
    const MeshVertex& v = preLight(meshVertex(0, 0, 0), 1, 2);
    EXPECT_FLOAT_EQ(v.color0[0], 2 * 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(v.color0[2], 2 * 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(v.color1[0], 2 * 0.8f * 0.5f);
}

}  // namespace
