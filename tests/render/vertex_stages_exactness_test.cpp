// The per-vertex stages, however they are laid out for speed, give bit for bit what their
// plain per-vertex formulas give: on hostile inputs (NaN and infinite positions, vertices on a
// light, zero-length and reversed frames, signed zeros and subnormal colours, vertices on the
// eye's plane) and on counts that leave partial runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "maths/maths.h"
#include "platform/parallel.h"
#include "render/batchs.h"
#include "render/clipping.h"
#include "render/lights.h"
#include "render/transform.h"
#include "tests/render/pipeline_fixture.h"
#include "tests/support/recording_warp3d.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kSubnormal = 1e-40f;

// Values that break naive shortcuts, drawn in turn with ordinary ones.
const float kHostile[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f,   kSubnormal, -kSubnormal, 1e30f, -1e30f,
                          kInf, -kInf, kNaN, 3.0f,  0.001f, 1.5f,       -2.5f,       7.0f,  0.75f};

// A small deterministic generator: the same hostile mesh on every run.
struct Draw {
    uint32_t state = 12345;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Mostly ordinary values in [-4, 4]; one time in four a hostile one, one time in eight a float
    // of any bits (every exponent, rounding cases of every kind).
    float value() {
        const uint32_t n = next();
        if (n % 4 == 0) return kHostile[(n / 4) % std::size(kHostile)];
        if (n % 8 == 1) return std::bit_cast<float>(next() ^ (next() << 16));
        return float(int32_t(n % 8001) - 4000) / 1000.0f;
    }
};

std::vector<MeshVertex> hostileMesh(uint32_t count) {
    Draw draw;
    std::vector<MeshVertex> mesh(count);
    for (MeshVertex& v : mesh) {
        float* fields = &v.x;
        for (size_t k = 0; k < sizeof(MeshVertex) / sizeof(float); k++) fields[k] = draw.value();
    }
    // Cases each stage must meet for certain, whatever the generator gives.
    MeshVertex special[6] = {
        meshVertex(0.5f, -0.25f, 2.0f),                                   // on the first light
        meshVertex(0.1f, 0.2f, 0.3f),                                     // zero-length frame, below
        meshVertex(0.5f, -0.25f, 1.999f),                                 // facing the strong light from close by
        meshVertex(0.0f, 0.0f, 0.0f),                                     // on the eye's plane once transformed
        meshVertex(kNaN, 1.0f, 1.0f),     meshVertex(0.0f, 0.0f, -0.5f),  // facing away, below
    };
    special[1].nz = special[1].tx = special[1].by = 0.0f;
    special[5].nz = -1.0f;
    for (uint32_t k = 0; k < count && k < std::size(special); k++) mesh[k] = special[k];
    return mesh;
}

// The draw records as the earlier stages might leave them, with hostile colours; the fields no
// stage writes carry a pattern that must survive.
std::vector<DrawVertex> hostileRecords(uint32_t count) {
    Draw draw;
    draw.state = 777;
    std::vector<DrawVertex> records(count);
    for (DrawVertex& v : records) {
        float* fields = &v.x;
        for (size_t k = 0; k < sizeof(DrawVertex) / sizeof(float); k++) fields[k] = draw.value();
    }
    return records;
}

// The stages as their formulas read, one vertex at a time.
namespace reference {

void transform(const float* m, const std::vector<MeshVertex>& mesh, DrawVertex* target) {
    for (size_t i = 0; i < mesh.size(); i++) {
        const MeshVertex& s = mesh[i];
        DrawVertex& t = target[i];
        t.x = ((m[0] * s.x + m[1] * s.y) + m[2] * s.z) + m[3];
        t.y = ((m[4] * s.x + m[5] * s.y) + m[6] * s.z) + m[7];
        t.z = ((m[8] * s.x + m[9] * s.y) + m[10] * s.z) + m[11];
        for (int c = 0; c < 4; c++) {
            t.color0[c] = s.color0[c];
            t.color1[c] = s.color1[c];
        }
        t.tex0[0] = s.u;
        t.tex0[1] = s.v;
    }
}

void lighting(const Light* lights, uint32_t lightCount, int32_t lightMode, const std::vector<MeshVertex>& mesh,
              DrawVertex* target) {
    for (uint32_t l = 0; l < lightCount; l++) {
        const Light& L = lights[l];
        if (L.type != LIGHT_DYNAMIC && lightMode != SUB_LIT_BY_ALL) continue;
        for (size_t i = 0; i < mesh.size(); i++) {
            const MeshVertex& s = mesh[i];
            DrawVertex& t = target[i];
            float dx = L.localPosition[0] - s.x;
            float dy = L.localPosition[1] - s.y;
            float dz = L.localPosition[2] - s.z;
            const float r = invsqrt(dx * dx + dy * dy + dz * dz);
            dx *= r;
            dy *= r;
            dz *= r;
            const float att = L.intensity * (1.0f - L.localInvRadius / r);
            if (!(att > 0.0f)) continue;
            t.color0[0] += (s.tx * dx + s.ty * dy + s.tz * dz) * att;
            t.color0[1] += (s.bx * dx + s.by * dy + s.bz * dz) * att;
            const float a2 = att * (s.nx * dx + s.ny * dy + s.nz * dz);
            if (!(a2 > 0.0f)) continue;
            float h = (a2 + a2) - 3.0f;
            if (h < 0.0f) h = 0.0f;
            t.color0[2] += a2;
            t.color1[0] += a2 * L.color[0] + h;
            t.color1[1] += a2 * L.color[1] + h;
            t.color1[2] += a2 * L.color[2] + h;
        }
    }
}

float clampUnit(float c) {
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    return c;
}

void project(const WorkSpace& ws, bool fullPath, DrawVertex* vertices, uint32_t count) {
    const float W = float(ws.width), H = float(ws.height);
    const float L = ws.frustumLeft, R = ws.frustumRight, B = ws.frustumBottom, T = ws.frustumTop;
    const float N = ws.frustumNear;
    const float a = (L + R) / N, b = (R - L) / N;
    const float offsetX = (W - W * (a / b)) * 0.5f, scaleX = W / b;
    const float c = (T + B) / N, d = (B - T) / N;
    const float offsetY = (H - H * (c / d)) * 0.5f, scaleY = H / d;
    for (uint32_t i = 0; i < count; i++) {
        DrawVertex& v = vertices[i];
        const float w = -1.0f / v.z;
        v.tex0[2] = w;
        v.tex1[0] = v.tex0[0];
        v.tex1[1] = v.tex0[1];
        v.tex1[2] = w;
        v.x = (v.x * w) * scaleX + offsetX;
        v.y = (v.y * w) * scaleY + offsetY;
        v.z = ztrick * w + 0.5f;
        if (!fullPath) continue;
        for (int k = 0; k < 3; k++) {
            v.color0[k] = clampUnit(float(double(v.color0[k]) * 0.5 + 0.5));
            v.color1[k] = clampUnit(v.color1[k]);
        }
    }
}

}  // namespace reference

// Bit for bit, but a NaN matches any NaN: which operand's NaN an operation passes on, and the
// sign of the NaN it makes, follow the compiler's order of operands, not the formula.
bool sameBits(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

void expectSameBits(const DrawVertex* got, const DrawVertex* expected, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        const float* g = &got[i].x;
        const float* e = &expected[i].x;
        for (size_t k = 0; k < sizeof(DrawVertex) / sizeof(float); k++) {
            if (sameBits(g[k], e[k])) continue;
            ADD_FAILURE() << "record " << i << ", float " << k << ": " << g[k] << " instead of " << e[k];
            return;  // the first difference says enough
        }
    }
}

// Counts that leave runs full, partial, of one vertex, and a buffer base that is not aligned.
const uint32_t kCounts[] = {1, 3, 7, 64, 203};
constexpr uint32_t kBase = 5;

class VertexStagesExactness : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        WS->context = raster_.context();
        setTextures(raster_, 2);
        setMaterial(0, 0, 0);  // plain: the short projection path
        setMaterial(1, 0, 1);  // normal-mapped: the full path
    }

    Sub* subOf(std::vector<MeshVertex>& mesh, int32_t lightMode) {
        sub_ = Sub{};
        sub_.vertices = mesh.data();
        sub_.vertexCount = uint32_t(mesh.size());
        sub_.lightMode = lightMode;
        return &sub_;
    }
    void placeRecords(const std::vector<DrawVertex>& records) {
        std::memcpy(WS->vertices + kBase, records.data(), records.size() * sizeof(DrawVertex));
        WS->vertexCount = kBase;
    }
    void addLight(float x, float y, float z, float invRadius, float intensity, int32_t type, float red = 0.0f) {
        Light& light = WS->lights[WS->lightCount++];
        light = Light{};
        light.localPosition[0] = x;
        light.localPosition[1] = y;
        light.localPosition[2] = z;
        light.localInvRadius = invRadius;
        light.intensity = intensity;
        light.type = type;
        light.color[0] = red;
        light.color[1] = 0.5f;
        light.color[2] = 1.0f;
    }

    RecordingWarp3D raster_;
    Sub sub_{};
};

TEST_F(VertexStagesExactness, Transform) {
    kovTranslate(0.5f, -2.0f, -30.0f);
    kovRotateY(0.7f);
    kovScale(10.0f, 10.0f, 10.0f);
    for (uint32_t count : kCounts) {
        SCOPED_TRACE(count);
        std::vector<MeshVertex> mesh = hostileMesh(count);
        const std::vector<DrawVertex> records = hostileRecords(count);
        std::vector<DrawVertex> expected = records;
        reference::transform(WS->matrix->m, mesh, expected.data());
        placeRecords(records);
        KOV_Transform(subOf(mesh, 1));
        expectSameBits(WS->vertices + kBase, expected.data(), count);
    }
}

TEST_F(VertexStagesExactness, Lighting) {
    addLight(0.5f, -0.25f, 2.0f, 0.01f, 1.4f, LIGHT_DYNAMIC);        // the demo's kind
    addLight(1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1);                       // static
    addLight(0.5f, -0.25f, 2.0f, 0.0f, 3.0f, LIGHT_DYNAMIC, 0.25f);  // strong: highlights
    addLight(kNaN, 0.0f, 0.0f, 0.1f, 1.0f, LIGHT_DYNAMIC);           // adds nothing anywhere
    addLight(-3.0f, 2.0f, -1.0f, 0.3f, 1.2f, LIGHT_DYNAMIC, -1.0f);  // short range
    for (int32_t lightMode : {1, int32_t(SUB_LIT_BY_ALL)}) {
        for (uint32_t count : kCounts) {
            SCOPED_TRACE(testing::Message() << "light mode " << lightMode << ", " << count << " vertices");
            std::vector<MeshVertex> mesh = hostileMesh(count);
            const std::vector<DrawVertex> records = hostileRecords(count);
            std::vector<DrawVertex> expected = records;
            reference::lighting(WS->lights, WS->lightCount, lightMode, mesh, expected.data());
            placeRecords(records);
            KOV_Lighting(subOf(mesh, lightMode));
            expectSameBits(WS->vertices + kBase, expected.data(), count);
        }
    }
}

TEST_F(VertexStagesExactness, Projection) {
    struct PathCase {
        const char* name;
        uint32_t material;
        uint8_t particles;
        bool fullPath;
    };
    const PathCase paths[] = {
        {"plain mesh", 0, 0, false}, {"normal-mapped mesh", 1, 0, true}, {"particles", 1, 1, false}};
    for (const PathCase& path : paths) {
        for (float depthScale : {0.5f, -0.5f}) {
            for (uint32_t count : kCounts) {
                SCOPED_TRACE(testing::Message() << path.name << ", ztrick " << depthScale << ", " << count);
                ztrick = depthScale;
                std::vector<DrawVertex> records = hostileRecords(count + kBase);
                records[kBase].z = 0.0f;  // on the eye's plane
                records[kBase].color0[0] = -0.0f;
                std::vector<DrawVertex> expected = records;
                reference::project(*WS, path.fullPath, expected.data(), count + kBase);
                std::memcpy(WS->vertices, records.data(), records.size() * sizeof(DrawVertex));
                WS->vertexCount = count + kBase;
                WS->currentMaterial = path.material;
                PAR = path.particles;
                KOV_RenderBatch();
                PAR = 0;
                expectSameBits(WS->vertices, expected.data(), count + kBase);
            }
        }
    }
}

// The whole per-Sub pipeline, which may take the stages piece by piece, gives each record and
// index what the stages give one after the other over the whole Sub: counts over several pieces
// and parts, with records of an earlier batch before the Sub's or alone in the buffers (where
// every stage of a vertex follows the last at once); whether the host's threads take the parts,
// one thread takes them last first, or there is no one to hand them to.
ParallelIFace lastFirst{[](uint32_t pieces, void (*work)(void*, uint32_t), void* data) {
                            for (uint32_t piece = pieces; piece-- > 0;) work(data, piece);
                        },
                        [] { return 7u; }};

TEST_F(VertexStagesExactness, RenderSub) {
    kovTranslate(0.25f, -0.5f, -30.0f);
    kovRotateY(0.7f);
    addLight(0.5f, -0.25f, 2.0f, 0.01f, 1.4f, LIGHT_DYNAMIC);
    addLight(0.5f, -0.25f, 2.0f, 0.0f, 3.0f, LIGHT_DYNAMIC, 0.25f);
    // Room for the largest Sub, which the fixture's buffers have not.
    std::vector<DrawVertex> buffer(kBase + 20011);
    std::vector<uint32_t> indexBuffer(3 * 20011);
    DrawVertex* const fixtureBuffer = WS->vertices;
    uint32_t* const fixtureIndices = WS->indices;
    const uint32_t fixtureCapacity = WS->vertexCapacity, fixtureIndexCapacity = WS->indexCapacity;
    WS->vertices = buffer.data();
    WS->vertexCapacity = uint32_t(buffer.size());
    WS->indices = indexBuffer.data();
    WS->indexCapacity = uint32_t(indexBuffer.size());
    ParallelIFace* const host = IParallel;
    const std::pair<const char*, ParallelIFace*> providers[] = {
        {"host", host}, {"last first", &lastFirst}, {"none", nullptr}};
    for (const auto& [name, provider] : providers)
        for (uint32_t base : {kBase, 0u})
            for (uint32_t count : {1u, 203u, 256u, 700u, 9000u, 20011u}) {
                SCOPED_TRACE(testing::Message() << name << ", " << count << " vertices after " << base);
                IParallel = provider;
                // Hostile colours and frames, positions within the view so that nothing is clipped.
                std::vector<MeshVertex> mesh = hostileMesh(count);
                Draw draw;
                for (MeshVertex& v : mesh) {
                    v.x = float(int32_t(draw.next() % 2001) - 1000) / 1000.0f;
                    v.y = float(int32_t(draw.next() % 2001) - 1000) / 1000.0f;
                    v.z = float(int32_t(draw.next() % 2001) - 1000) / 1000.0f;
                }
                // Fans over the vertices, their indices stored as floats that truncate.
                std::vector<Triangle> triangles(count);
                for (uint32_t t = 0; t < count; t++)
                    triangles[t] =
                        Triangle{{0.5f, float(t) + 0.9f * float(t + 1 < count), float(count - 1 - t) + 0.25f}};
                Sub* sub = subOf(mesh, 1);
                sub->triangles = triangles.data();
                sub->triangleCount = count;
                KOV_SetBoundingBox(sub);
                sub->material = 1;

                std::vector<DrawVertex> expected = hostileRecords(base + count);
                std::memcpy(WS->vertices, expected.data(), expected.size() * sizeof(DrawVertex));
                reference::transform(WS->matrix->m, mesh, expected.data() + base);
                reference::lighting(WS->lights, WS->lightCount, 1, mesh, expected.data() + base);
                reference::project(*WS, true, expected.data(), base + count);

                raster_.calls.clear();
                WS->vertexCount = base;
                WS->indexCount = 0;
                KOV_RenderSub(sub);
                IParallel = host;
                EXPECT_EQ(WS->cullState, 0);
                expectSameBits(WS->vertices, expected.data(), base + count);
                std::vector<uint32_t> indices;
                for (const Triangle& t : triangles)
                    for (float index : t.index) indices.push_back(base + uint32_t(index));
                EXPECT_TRUE(!raster_.calls.empty() && raster_.calls.back().indices == indices) << "other indices drawn";
            }
    WS->vertices = fixtureBuffer;
    WS->vertexCapacity = fixtureCapacity;
    WS->indices = fixtureIndices;
    WS->indexCapacity = fixtureIndexCapacity;
}

// The box of a Sub, refreshed every frame, whoever takes its parts: a NaN at vertex 0, where the
// plain pass keeps it, signed zeros as the least and the greatest, NaNs further on.
TEST_F(VertexStagesExactness, BoundingBox) {
    ParallelIFace* const host = IParallel;
    const std::pair<const char*, ParallelIFace*> providers[] = {
        {"host", host}, {"last first", &lastFirst}, {"none", nullptr}};
    for (const auto& [name, provider] : providers) {
        for (float first : {1.0f, kNaN, 0.0f, -0.0f}) {
            for (uint32_t count : {1u, 700u, 20011u}) {
                SCOPED_TRACE(testing::Message() << name << ", vertex 0 at " << first << ", " << count << " vertices");
                std::vector<MeshVertex> mesh = hostileMesh(count);
                mesh[0].x = mesh[0].y = mesh[0].z = first;
                if (count > 5000) {
                    // Only NaNs between vertex 0 and the last, the greatest: parts begin on NaNs.
                    for (uint32_t i = 1; i + 1 < count; i++) mesh[i].x = kNaN;
                    mesh[count - 1].x = 1e30f;
                    mesh[4321].y = -0.0f, mesh[12345].y = 0.0f;
                }
                float expected[6] = {mesh[0].x, mesh[0].y, mesh[0].z, mesh[0].x, mesh[0].y, mesh[0].z};
                for (const MeshVertex& v : mesh) {
                    const float p[3] = {v.x, v.y, v.z};
                    for (int k = 0; k < 3; k++) {
                        if (p[k] < expected[k]) expected[k] = p[k];
                        if (p[k] > expected[3 + k]) expected[3 + k] = p[k];
                    }
                }
                Sub* sub = subOf(mesh, 1);
                IParallel = provider;
                KOV_SetBoundingBox(sub);
                IParallel = host;
                const float got[6] = {sub->minX, sub->minY, sub->minZ, sub->maxX, sub->maxY, sub->maxZ};
                for (int k = 0; k < 6; k++)
                    EXPECT_TRUE(sameBits(got[k], expected[k])) << "bound " << k << ": " << got[k];
            }
        }
    }
}

// With nothing straddled every index, stored as a float, is truncated and placed at the base.
TEST_F(VertexStagesExactness, AcceptedIndices) {
    for (uint32_t count : kCounts) {
        SCOPED_TRACE(count);
        std::vector<MeshVertex> mesh(count + 3, meshVertex(0, 0, -5));
        std::vector<Triangle> triangles(count);
        for (uint32_t t = 0; t < count; t++) {
            const float i = float(t);
            triangles[t] = Triangle{{i, i + 1.9f, i + 2.5f}};
        }
        Sub* sub = subOf(mesh, 1);
        sub->triangles = triangles.data();
        sub->triangleCount = count;
        WS->vertexCount = kBase;
        WS->indexCount = 2;
        WS->cullState = 0;
        KOV_ClipFrustum(sub);
        ASSERT_EQ(WS->indexCount, 2 + 3 * count);
        for (uint32_t t = 0; t < count; t++) {
            EXPECT_EQ(WS->indices[2 + 3 * t], kBase + t);
            EXPECT_EQ(WS->indices[2 + 3 * t + 1], kBase + t + 1);
            EXPECT_EQ(WS->indices[2 + 3 * t + 2], kBase + t + 2);
        }
    }
}

}  // namespace
