// The render pipeline stage by stage for one frame of the demo model (or, without the demo
// data, a generated sphere of some 80k triangles), in microseconds, and the vertices per
// second through the whole pipeline. The stages run against a rasterizer that does nothing;
// the draw call alone is timed on the software rasterizer at 1280x720, with the time its caller
// spends in it and the processor time of the worker threads per call.
//
//   quorvex-pipeline-bench [--benchmark_filter=...]   (Google Benchmark options)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/demo.h"
#include "assets/objects.h"
#include "assets/textures.h"
#include "assets/wavefront.h"
#include "host/exec/frame_roles.h"
#include "host/w3d/interfaces.h"
#include "maths/maths.h"
#include "platform/exec.h"
#include "platform/workspace.h"
#include "render/batchs.h"
#include "render/clipping.h"
#include "render/lights.h"
#include "render/material.h"
#include "render/transform.h"
#include "tools/common/offscreen_workspace.h"

namespace {

constexpr uint32_t kCapacity = 500000;
constexpr uint32_t kWidth = 1280, kHeight = 720;
const char* const kDemoModel = QUORVEX_RUN_DIR "/Datas/Vusk/Vusk.obj";

// A rasterizer that accepts every call and does nothing, so that only the engine is timed.
namespace silent {
int32_t ok() { return W3D_SUCCESS; }
int32_t setState(W3D_Context*, uint32_t, uint32_t) { return ok(); }
int32_t setBlendMode(W3D_Context*, uint32_t, uint32_t) { return ok(); }
int32_t interleavedArray(W3D_Context*, void*, uint32_t, uint32_t, uint32_t) { return ok(); }
int32_t bindTexture(W3D_Context*, uint32_t, W3D_Texture*) { return ok(); }
int32_t setTextureBlendTags(W3D_Context*, const TagItem*) { return ok(); }
int32_t drawElements(W3D_Context*, uint32_t, uint32_t, uint32_t, const void*) { return ok(); }
}  // namespace silent

Warp3DIFace silentInterface() {
    Warp3DIFace face = *HostWarp3DInterface();
    face.W3D_SetState = silent::setState;
    face.W3D_SetBlendMode = silent::setBlendMode;
    face.W3D_InterleavedArray = silent::interleavedArray;
    face.W3D_BindTexture = silent::bindTexture;
    face.W3D_SetTextureBlendTags = silent::setTextureBlendTags;
    face.W3D_DrawElements = silent::drawElements;
    return face;
}

// A UV sphere with a full tangent frame, for when the demo data has not been generated.
Sub* generatedSphere(int stacks, int slices) {
    const int vertexCount = (stacks + 1) * (slices + 1);
    Sub* sub = KOV_AllocSub(vertexCount, 2 * stacks * slices);
    if (!sub) return nullptr;
    sub->vertexCount = uint32_t(vertexCount);
    sub->lightMode = 1;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= stacks; i++) {
        for (int j = 0; j <= slices; j++) {
            const double theta = pi * i / stacks, phi = 2 * pi * j / slices;
            MeshVertex& v = sub->vertices[i * (slices + 1) + j];
            v.nx = float(std::sin(theta) * std::cos(phi));
            v.ny = float(std::cos(theta));
            v.nz = float(-std::sin(theta) * std::sin(phi));
            v.x = 1.5f * v.nx;
            v.y = 1.5f * v.ny;
            v.z = 1.5f * v.nz;
            v.tx = float(-std::sin(phi));
            v.tz = float(-std::cos(phi));
            v.bx = v.ny * v.tz;  // n x t
            v.by = v.nz * v.tx - v.nx * v.tz;
            v.bz = -v.ny * v.tx;
            v.u = float(j) / slices;
            v.v = float(i) / stacks;
            v.color0[3] = v.color1[3] = 1.0f;
        }
    }
    uint32_t t = 0;
    for (int i = 0; i < stacks; i++) {
        for (int j = 0; j < slices; j++) {
            const float a = float(i * (slices + 1) + j), b = a + float(slices + 1), c = b + 1, d = a + 1;
            sub->triangles[t++] = {{a, b, c}};
            sub->triangles[t++] = {{a, c, d}};
        }
    }
    sub->triangleCount = t;
    KOV_SetBoundingBox(sub);
    return sub;
}

struct Scene {
    OffscreenWorkspace workspace{HostWarp3DInterface(), kWidth, kHeight, kCapacity};
    Warp3DIFace silentFace = silentInterface();
    Object* model = nullptr;
    Sub* generated = nullptr;
    Sub* sub = nullptr;
    const char* source = "";

    bool open() {
        if (!workspace.ready()) return false;
        IWarp3D->W3D_SetState(WS->context, W3D_ZBUFFER, W3D_ENABLE);
        IWarp3D->W3D_SetState(WS->context, W3D_TEXMAPPING, W3D_ENABLE);
        IWarp3D->W3D_SetState(WS->context, W3D_GOURAUD, W3D_ENABLE);
        IWarp3D->W3D_SetState(WS->context, W3D_PERSPECTIVE, W3D_ENABLE);
        IWarp3D->W3D_SetZCompareMode(WS->context, W3D_Z_GEQUAL);

        if (std::filesystem::exists(kDemoModel)) model = KOV_OpenWavefront(kDemoModel);
        if (model && model->subs[0]) {
            sub = model->subs[0];
            source = "demo model";
        } else {
            generated = sub = generatedSphere(200, 200);
            if (!sub) return false;
            auto* material = static_cast<Material*>(IExec->AllocVec(sizeof(Material), MEMF_CLEAR));
            if (!material) return false;
            material->normalTexture = 1;  // normal-mapped: the full vertex path
            WS->materials[0] = material;
            WS->materialCount = 1;
            source = "generated sphere";
        }
        // The demo's light at the eye, as at its start.
        WS->lightCount = 1;
        SetFlickeringLight(0);
        std::printf("%s: %u vertices, %u triangles\n", source, sub->vertexCount, sub->triangleCount);
        return true;
    }

    // The view and the model matrix of the demo's frame; x shifts the model sideways.
    void place(float x) {
        KOV_SetViewMatrix(0, 0, 0, 0, 0, 0, 1);
        kovPushMatrix();
        KOV_SetModelMatrix(x, 0, -30, 0, 0.7f, 0, 10);
    }
    void unplace() { kovPopMatrix(); }

    ~Scene() {
        KOV_FreeObject(model);
        KOV_FreeSub(generated);
    }
};

Scene* scene = nullptr;

// Runs the stages up to (not including) the one being timed, with the model placed at x.
struct Frame {
    explicit Frame(float x) {
        scene->place(x);
        WS->vertexCount = WS->indexCount = 0;
        WS->currentMaterial = scene->sub->material;
        IWarp3D = &scene->silentFace;
    }
    ~Frame() {
        WS->vertexCount = WS->indexCount = 0;
        scene->unplace();
    }
};

void perFrame(benchmark::State& state) {
    state.counters["vertices"] = double(scene->sub->vertexCount);
}

void Cull(benchmark::State& state) {
    Frame frame(0);
    for (auto _ : state) {
        KOV_CheckBounding(scene->sub);
        benchmark::DoNotOptimize(WS->cullState);
    }
    perFrame(state);
}

void Transform(benchmark::State& state) {
    Frame frame(0);
    for (auto _ : state) {
        KOV_Transform(scene->sub);
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

void Lighting(benchmark::State& state) {
    Frame frame(0);
    KOV_Transform(scene->sub);
    for (auto _ : state) {
        KOV_Lighting(scene->sub);
        benchmark::ClobberMemory();
    }
    perFrame(state);
}

// x = 0: the model wholly inside the view; x = -50: across the left plane.
void Clip(benchmark::State& state) {
    Frame frame(float(state.range(0)));
    KOV_CheckBounding(scene->sub);
    KOV_Transform(scene->sub);
    for (auto _ : state) {
        WS->vertexCount = WS->indexCount = 0;
        KOV_ClipFrustum(scene->sub);
        benchmark::ClobberMemory();
    }
    state.counters["planes"] = WS->cullState;
    state.counters["triangles out"] = double(WS->indexCount / 3);
    perFrame(state);
}

// Projection, batch states and binding, with the draw call doing nothing.
void BatchProjection(benchmark::State& state) {
    Frame frame(0);
    KOV_CheckBounding(scene->sub);
    KOV_Transform(scene->sub);
    KOV_Lighting(scene->sub);
    KOV_ClipFrustum(scene->sub);
    const uint32_t vertexCount = WS->vertexCount, indexCount = WS->indexCount;
    std::vector<DrawVertex> eyeSpace(WS->vertices, WS->vertices + vertexCount);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(WS->vertices, eyeSpace.data(), eyeSpace.size() * sizeof(DrawVertex));
        WS->vertexCount = vertexCount;
        WS->indexCount = indexCount;
        state.ResumeTiming();
        KOV_RenderBatch();
    }
    perFrame(state);
}

// The frame's batch projected and bound on the software rasterizer, depth test on, into
// 1280x720: its index count.
uint32_t readyToDraw() {
    KOV_CheckBounding(scene->sub);
    KOV_Transform(scene->sub);
    KOV_Lighting(scene->sub);
    KOV_ClipFrustum(scene->sub);
    // The batch stage projects and empties the counts; the records and indices stay.
    const uint32_t indexCount = WS->indexCount;
    KOV_RenderBatch();
    IWarp3D = HostWarp3DInterface();
    IWarp3D->W3D_SetState(WS->context, W3D_ZBUFFERUPDATE, W3D_DISABLE);
    KOV_BindMaterial(int(WS->currentMaterial));
    return indexCount;
}

// The draw call alone, one after another as fast as they are taken.
void DrawCall(benchmark::State& state) {
    Frame frame(0);
    const uint32_t indexCount = readyToDraw();
    for (auto _ : state) {
        IWarp3D->W3D_DrawElements(WS->context, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, indexCount, WS->indices);
    }
    perFrame(state);
}

// One draw call drawn to the end, as the demo's frame has it, told apart: the time the caller
// spends in the call (taking in the indices and vertices, with the workers it wakes), then in
// the wait for the drawing, and the processor time of the worker threads in all
// (spinning included).
void DrawCallStages(benchmark::State& state) {
    Frame frame(0);
    const uint32_t indexCount = readyToDraw();
    IWarp3D->W3D_WaitIdle(WS->context);
    const host::RoleTimes before = host::RoleTimesNow();
    std::chrono::steady_clock::duration calling{}, waiting{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        IWarp3D->W3D_DrawElements(WS->context, W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, indexCount, WS->indices);
        const auto returned = std::chrono::steady_clock::now();
        IWarp3D->W3D_WaitIdle(WS->context);
        calling += returned - start;
        waiting += std::chrono::steady_clock::now() - returned;
    }
    const host::RoleTimes after = host::RoleTimesNow();
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["call us"] = std::chrono::duration<double, std::micro>(calling).count() / iterations;
    state.counters["wait us"] = std::chrono::duration<double, std::micro>(waiting).count() / iterations;
    state.counters["workers us"] = (after.worker - before.worker) * 1e6 / iterations;
    state.counters["workers"] = after.workerThreads;
    perFrame(state);
}

// Every stage of one frame, from culling to the (silent) draw.
void WholePipeline(benchmark::State& state) {
    Frame frame(float(state.range(0)));
    for (auto _ : state) KOV_RenderSub(scene->sub);
    state.counters["vertices/s"] =
        benchmark::Counter(double(scene->sub->vertexCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The engine's whole share of the demo's frame, the box refresh included, starting as a real
// frame does: with the model and the buffers pushed out of the caches by the rasterizer's last
// frame (here by writing a block larger than the last-level cache).
void DemoFrameFromMemory(benchmark::State& state) {
    std::vector<char> evictor(size_t(64) << 20);
    Frame frame(0);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < evictor.size(); i += 64) evictor[i]++;
        benchmark::ClobberMemory();
        state.ResumeTiming();
        KOV_SetBoundingBox(scene->sub);
        KOV_RenderSub(scene->sub);
    }
    perFrame(state);
}

BENCHMARK(Cull)->Unit(benchmark::kMicrosecond);
BENCHMARK(Transform)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lighting)->Unit(benchmark::kMicrosecond);
BENCHMARK(Clip)->Arg(0)->Arg(-50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchProjection)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawCall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(DrawCallStages)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WholePipeline)->Arg(0)->Arg(-50)->Unit(benchmark::kMicrosecond);
BENCHMARK(DemoFrameFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Scene instance;
    scene = &instance;
    const bool ready = instance.open();
    if (ready) benchmark::RunSpecifiedBenchmarks();
    else
        std::puts("Can't set up the pipeline benchmark");
    benchmark::Shutdown();
    return ready ? 0 : 1;
}
