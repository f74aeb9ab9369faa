// The engine's OBJ loader against tinyobjloader on one generated 1,000,000-triangle model with
// v/vt/vn corners: load time here, peak memory of each in a child process of its own.
//   quorvex-loader-bench [benchmark options]
//   quorvex-loader-bench --peak-memory engine|tinyobj FILE.obj   (prints the child's figure)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tiny_obj_loader.h>

#include "assets/wavefront.h"
#include "platform/workspace.h"

namespace {

constexpr int kGrid = 708;  // 2 x 708^2 = 1,002,528 triangles

// A wavy grid: one position, texture coordinate and normal per grid point.
std::string generateModel() {
    const std::string path = (std::filesystem::temp_directory_path() / "quorvex-loader-bench.obj").string();
    FILE* file = fopen(path.c_str(), "w");
    // Cells need one more point than their number per side: 709 x 709 = 502,681 lines each of v,
    // vt and vn. All values come from i and j, so each run writes the same model.
    const int side = kGrid + 1;
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
            fprintf(file, "v %.6f %.6f %.6f\n", i / double(kGrid), 0.05 * ((i * 7 + j * 13) % 17) / 17.0, j / double(kGrid));
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) fprintf(file, "vt %.6f %.6f\n", i / double(kGrid), j / double(kGrid));
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) fprintf(file, "vn %.6f %.6f %.6f\n", 0.01 * (i % 5), 1.0, 0.01 * (j % 3));
    fprintf(file, "usemtl ground\n");
    for (int i = 0; i < kGrid; i++) {
        for (int j = 0; j < kGrid; j++) {
            // OBJ indices start at 1 and j runs fastest in the lists above, so the next row lies
            // side entries further on: the first cell has a = 1, b = 2, c = 710 and d = 711.
            const int a = i * side + j + 1, b = a + 1, c = a + side, d = c + 1;
            fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, b, b, b);
            fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, c, c, c, d, d, d);
        }
    }
    fclose(file);
    return path;
}

// The file is written on the first call. main makes that call before the benchmarks run, so the
// writing is not part of a timed load.
const std::string& modelPath() {
    static const std::string path = generateModel();
    return path;
}

bool loadWithEngine(const char* path) {
    static WorkSpace workspace{};  // no textures: the rasterizer is never asked
    WS = &workspace;
    Object* model = KOV_OpenWavefront(path);
    // The faces share one material, so the first sub is expected to hold all 1,002,528 triangles;
    // a partial load counts as a failure.
    const bool ok = model && model->subs[0]->triangleCount == 2u * kGrid * kGrid;
    // Releasing the model is part of the timed work, as it is in loadWithTinyObj, where the local
    // containers are destroyed on return.
    KOV_FreeObject(model);
    return ok;
}

bool loadWithTinyObj(const char* path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    // Two triangles of three corners per cell make 6 x 708^2 = 3,007,584 indices.
    return tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path) &&
           shapes.size() == 1 && shapes[0].mesh.indices.size() == 6u * kGrid * kGrid;
}

void BM_EngineLoader(benchmark::State& state) {
    for (auto _ : state)
        if (!loadWithEngine(modelPath().c_str())) state.SkipWithError("the engine refused the model");
    state.counters["triangles"] = 2.0 * kGrid * kGrid;
}
BENCHMARK(BM_EngineLoader)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TinyObjLoader(benchmark::State& state) {
    for (auto _ : state)
        if (!loadWithTinyObj(modelPath().c_str())) state.SkipWithError("tinyobjloader refused the model");
    state.counters["triangles"] = 2.0 * kGrid * kGrid;
}
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3);

// The resident-set high-water mark of this process, in kB.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    // The label is 6 characters long; std::stol skips the blanks after it and stops before the
    // unit. Without such a line the result is -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

int peakMemoryChild(const char* loader, const char* path) {
    // The mark only ever rises, so it must be read before the load to tell the loader's share from
    // what the process start took.
    const long before = peakResidentKb();
    const bool ok = strcmp(loader, "engine") == 0 ? loadWithEngine(path) : loadWithTinyObj(path);
    printf("%s: peak resident %ld kB, %ld kB above the %ld kB before loading\n", loader, peakResidentKb(),
           peakResidentKb() - before, before);
    return ok ? 0 : 1;
}

// Each loader in a fresh process, so that neither inherits the other's high-water mark.
void reportPeakMemory(const char* self) {
    for (const char* loader : {"engine", "tinyobj"}) {
        // Puts the parent's buffered lines out before the child prints to the same stdout, which
        // keeps the output in order.
        fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            // The path was already set in the parent, so the forked process finds it ready and
            // does not write the model again.
            execl(self, self, "--peak-memory", loader, modelPath().c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers inherited from the
            // parent, and the nonzero status makes the parent report the failure.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) printf("%s: the peak-memory run failed\n", loader);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before benchmark::Initialize, because the argument check below would refuse the
    // child's arguments.
    if (argc == 4 && strcmp(argv[1], "--peak-memory") == 0) return peakMemoryChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    printf("model: %s (%ju bytes)\n", modelPath().c_str(), uintmax_t(std::filesystem::file_size(modelPath())));
    reportPeakMemory("/proc/self/exe");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(modelPath());
    return 0;
}
