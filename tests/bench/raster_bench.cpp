// The frame benchmark: two frames drawn by our rasterizer and by the OpenGL driver on Mesa's
// llvmpipe (its times include handing the pixels to the bitmap) in turns, in milliseconds per
// frame (median) at several thread counts, with the PSNR between the two pictures, the pixels
// the frame's triangles cover and, at 1 thread, the time per pixel. The sphere frame is
// fill-bound (a large bumpy sphere, about 11 pixels per triangle); the demo frame is the demo's
// own (its model and textures through the engine's pipeline, a few pixels per triangle), and
// needs the demo data the build generates.
//
//   quorvex-raster-bench [--sizes 1280x720,1920x1080,2560x1440] [--threads 1,2,4,all]
//                        [--scenes sphere,demo] [--frames 20] [--peer llvmpipe|none] [--images DIR]
//
// Each rasterizer draws exactly --frames timed frames in all, each turn after one frame of
// warm-up. With --peer none ours alone draws them, in one turn, so that the instructions of a
// frame are the difference of two runs that differ only in --frames (under callgrind, say).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/image/image_compare.h"
#include "host/raster/settings.h"
#include "host/w3d/interfaces.h"
#include "tests/bench/demo_model_frame.h"
#include "tests/bench/fragment_count.h"
#include "tests/bench/raster_frame.h"

namespace {

using host::Image;

constexpr unsigned kWarmUpFrames = 1;
// The covered pixels are counted in the first frames after the warm-up, as many whatever
// --frames says.
constexpr unsigned kCoverageFrames = 4;

enum class Scene { Sphere, Demo };

struct Options {
    std::vector<std::pair<uint32_t, uint32_t>> sizes{{1280, 720}, {1920, 1080}, {2560, 1440}};
    std::vector<Scene> scenes{Scene::Sphere, Scene::Demo};
    std::vector<unsigned> threads;
    unsigned frames = 20;
    bool peer = true;  // llvmpipe draws too, in turns
    std::string images;
};

// The times and the picture are meant to be used only when ok is true; otherwise reason tells what
// went wrong.
struct Run {
    bool ok = false;
    std::string reason;
    std::vector<double> milliseconds;  // per timed frame
    Image image;
};

// Both rasterizers take turns, a few frames at a time, so that a busy machine slows both alike.
constexpr unsigned kRounds = 4;

// Takes a copy, so the caller's times keep their order. The list must not be empty; for an even
// count the upper of the two middle values is returned, such as the 11th smallest of 20.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part.
// ParseOptions refuses an empty size, count or scene.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    // "all" is every core the process may run on, as the rasterizer counts them.
    unsigned cores = std::max(1u, host::raster::AllowedCores());
    options.threads = {1, 2, 4, cores};
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--sizes") {
            options.sizes.clear();
            for (const std::string& size : Split(value)) {
                unsigned w = 0, h = 0;
                if (std::sscanf(size.c_str(), "%ux%u", &w, &h) != 2 || w == 0 || h == 0 || w > 8192 || h > 8192)
                    return false;
                options.sizes.push_back({w, h});
            }
        } else if (flag == "--threads") {
            options.threads.clear();
            for (const std::string& count : Split(value)) {
                unsigned n = count == "all" ? cores : unsigned(std::strtoul(count.c_str(), nullptr, 10));
                if (n == 0 || n > 256) return false;
                options.threads.push_back(n);
            }
        } else if (flag == "--scenes") {
            options.scenes.clear();
            for (const std::string& scene : Split(value)) {
                if (scene != "sphere" && scene != "demo") return false;
                options.scenes.push_back(scene == "sphere" ? Scene::Sphere : Scene::Demo);
            }
        } else if (flag == "--frames") {
            options.frames = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            if (options.frames == 0 || options.frames > 10000) return false;
        } else if (flag == "--peer") {
            if (value != "llvmpipe" && value != "none") return false;
            options.peer = value == "llvmpipe";
        } else if (flag == "--images") {
            options.images = value;
        } else {
            return false;
        }
    }
    options.threads.erase(std::unique(options.threads.begin(), options.threads.end()), options.threads.end());
    return true;
}

// One frame to draw: the sphere's data, or the size of the demo's.
struct FrameSpec {
    Scene scene;
    uint32_t width, height;
    // Borrowed from main, which keeps it alive during Report. For the demo scene it may point to a
    // frame that was not made and is not read.
    const DemoFrame* sphere;  // for Scene::Sphere
};

// Draws the warm-up and timed frames and keeps the times and the last picture.
template <typename Replay>
void Time(Replay& replay, unsigned frames, Run& run) {
    for (unsigned n = 0; n < kWarmUpFrames + frames; ++n) {
        auto start = std::chrono::steady_clock::now();
        replay.Draw(n);
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        // n runs on through the warm-up instead of starting again, so the first timed frame is the
        // one after the last warm-up frame.
        if (n >= kWarmUpFrames) run.milliseconds.push_back(elapsed.count());
    }
}

Run Measure(Warp3DIFace* iface, const FrameSpec& spec, unsigned frames) {
    Run run;
    Image& image = run.image;
    image.width = spec.width;
    image.height = spec.height;
    image.pixels.assign(size_t(spec.width) * spec.height, 0);
    // The bitmap is a view of the image's own pixels, 4 bytes each, so the last frame drawn is the
    // resulting picture without a copy. The vector must not be resized while a replay uses it.
    BitMap bitmap{spec.width, spec.height, spec.width * 4, 32, image.pixels.data()};
    // A generic lambda, since the two replay classes have no common base and share only Ready()
    // and Draw().
    auto finish = [&](auto& replay) {
        if (!replay.Ready()) {
            run.reason = spec.scene == Scene::Demo ? "no demo model at " + DemoModelPath() : "no rasterizer context";
            return;
        }
        Time(replay, frames, run);
        run.ok = true;
    };
    if (spec.scene == Scene::Sphere) {
        FrameReplay replay(iface, *spec.sphere, &bitmap);
        finish(replay);
    } else {
        DemoModelReplay replay(iface, &bitmap);
        finish(replay);
    }
    return run;
}

// The pixels covered per timed frame (their mean), and the triangles drawn per frame.
struct Coverage {
    double pixels = 0, triangles = 0;
};

Coverage MeasureCoverage(const FrameSpec& spec) {
    const unsigned frames = kCoverageFrames;
    Coverage coverage;
    std::vector<CapturedDraw> draws;
    if (spec.scene == Scene::Sphere) {
        CapturedDraw draw;
        const std::vector<DrawVertex>& vertices = spec.sphere->vertices[0];
        draw.records.resize(vertices.size() * sizeof(DrawVertex));
        std::memcpy(draw.records.data(), vertices.data(), draw.records.size());
        draw.indices = spec.sphere->indices;
        draw.cull = true;
        draws.push_back(std::move(draw));
        coverage.pixels = double(CoveredPixels(spec.width, spec.height, draws));
        coverage.triangles = double(spec.sphere->indices.size() / 3);
        return coverage;
    }
    std::vector<uint32_t> pixels(size_t(spec.width) * spec.height, 0);
    BitMap bitmap{spec.width, spec.height, spec.width * 4, 32, pixels.data()};
    DemoModelReplay replay(CapturingInterface(HostWarp3DInterface(), &draws), &bitmap);
    if (!replay.Ready()) return coverage;
    for (unsigned n = 0; n < kWarmUpFrames + frames; ++n) {
        draws.clear();
        replay.Draw(n);
        if (n < kWarmUpFrames) continue;
        coverage.pixels += double(CoveredPixels(spec.width, spec.height, draws)) / frames;
        for (const CapturedDraw& draw : draws) coverage.triangles += double(draw.indices.size() / 3) / frames;
    }
    return coverage;
}

// A pipe may take only part of the data per call, so this goes on until all is written; false
// means that a write failed.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Collects the partial reads of a pipe. A read of 0 bytes means that the writer is gone, so false
// also covers a child that ended before sending everything.
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// llvmpipe reads LP_NUM_THREADS once per process, so each thread count runs in a child.
Run MeasureLlvmpipe(const FrameSpec& frame, unsigned threads, unsigned frames) {
    Run run;
    int channel[2];
    if (pipe(channel) != 0) {
        run.reason = "no pipe";
        return run;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        // The OpenGL driver on Mesa's llvmpipe, whatever graphics card there is.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        std::string reason;
        Warp3DIFace* iface = host::w3d::GlWarp3DInterface(&reason);
        if (iface != nullptr && host::w3d::GlRenderer().find("llvmpipe") == std::string::npos) {
            reason = "the OpenGL renderer is not llvmpipe but " + host::w3d::GlRenderer();
            iface = nullptr;
        }
        Run result;
        if (iface != nullptr) result = Measure(iface, frame, frames);
        if (iface != nullptr && !result.ok) reason = result.reason;
        uint32_t length = result.ok ? 0 : uint32_t(reason.size());
        WriteAll(channel[1], &length, sizeof length);
        if (result.ok) {
            WriteAll(channel[1], result.milliseconds.data(), result.milliseconds.size() * sizeof(double));
            WriteAll(channel[1], result.image.pixels.data(), result.image.pixels.size() * 4);
        } else {
            WriteAll(channel[1], reason.data(), reason.size());
        }
        _exit(0);
    }
    close(channel[1]);
    uint32_t length = 0;
    if (child < 0 || !ReadAll(channel[0], &length, sizeof length)) {
        run.reason = "the llvmpipe process failed";
    } else if (length != 0) {
        run.reason.resize(length);
        ReadAll(channel[0], run.reason.data(), length);
    } else {
        run.image.width = frame.width;
        run.image.height = frame.height;
        run.image.pixels.resize(size_t(frame.width) * frame.height);
        run.milliseconds.resize(frames);
        run.ok = ReadAll(channel[0], run.milliseconds.data(), frames * sizeof(double)) &&
                 ReadAll(channel[0], run.image.pixels.data(), run.image.pixels.size() * 4);
        if (!run.ok) run.reason = "the llvmpipe process ended early";
    }
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return run;
}

// Runs in this process, with the thread count passed through the environment before the context is
// created.
Run MeasureOurs(const FrameSpec& frame, unsigned threads, unsigned frames) {
    setenv("QUORVEX_RASTER_THREADS", std::to_string(threads).c_str(), 1);
    return Measure(HostWarp3DInterface(), frame, frames);
}

void SaveImage(const Options& options, const Image& image, const std::string& name) {
    if (options.images.empty()) return;
    std::string reason;
    // A picture that can't be written is reported but does not change the benchmark's result.
    if (!host::WritePng(options.images + "/" + name, image, &reason)) std::fprintf(stderr, "%s\n", reason.c_str());
}

// One table: the frame at every thread count. False when a target is missed.
bool Report(const Options& options, const FrameSpec& spec) {
    const unsigned rounds = options.peer ? std::min(kRounds, options.frames) : 1;
    // The timed frames of each turn, adding up to --frames.
    auto framesIn = [&](unsigned round) { return options.frames / rounds + (round < options.frames % rounds ? 1 : 0); };
    const Coverage coverage = MeasureCoverage(spec);
    const char* name = spec.scene == Scene::Sphere ? "sphere" : "demo";
    std::printf(
        "%s frame %ux%u: %.0f triangles, %.0f covered pixels per frame, %u frames timed in %u turn%s "
        "(median ms/frame)\n",
        name, spec.width, spec.height, coverage.triangles, coverage.pixels, options.frames, rounds,
        rounds == 1 ? "" : "s");
    if (options.peer)
        std::printf("%8s %12s %12s %8s %10s %10s\n", "threads", "quorvex", "llvmpipe", "ratio", "PSNR dB", "ns/pixel");
    else
        std::printf("%8s %12s %10s\n", "threads", "quorvex", "ns/pixel");
    bool allPassed = true;
    Image first;
    for (unsigned threads : options.threads) {
        Run ours, peer;
        for (unsigned round = 0; round < rounds; ++round) {
            Run p;
            if (options.peer) p = MeasureLlvmpipe(spec, threads, framesIn(round));
            Run o = MeasureOurs(spec, threads, framesIn(round));
            if (!options.peer) p.ok = true;
            for (auto [total, part] : {std::pair<Run*, Run*>{&ours, &o}, {&peer, &p}}) {
                total->ok = part->ok && (round == 0 || total->ok);
                if (!part->ok) total->reason = part->reason;
                total->milliseconds.insert(total->milliseconds.end(), part->milliseconds.begin(), part->milliseconds.end());
                total->image = std::move(part->image);
            }
        }
        if (!ours.ok || !peer.ok) {
            std::printf("%8u failed: %s\n", threads, (!ours.ok ? ours.reason : peer.reason).c_str());
            allPassed = false;
            continue;
        }
        double mine = Median(ours.milliseconds);
        std::string perPixel = threads == 1 && coverage.pixels > 0 ? std::to_string(mine * 1e6 / coverage.pixels) : "";
        if (!perPixel.empty()) perPixel.resize(perPixel.find('.') + 3);
        if (options.peer) {
            double psnr = host::Psnr(ours.image, peer.image);
            double theirs = Median(peer.milliseconds);
            bool met = theirs / mine >= 3.0 && psnr >= 45.0;
            std::printf("%8u %12.2f %12.2f %8.2f %10.2f %10s%s\n", threads, mine, theirs, theirs / mine, psnr,
                        perPixel.c_str(), met ? "" : "  (misses target)");
            allPassed &= met;
        } else {
            std::printf("%8u %12.2f %10s\n", threads, mine, perPixel.c_str());
        }
        if (first.pixels.empty()) {
            first = ours.image;
            std::string size = std::string(name) + "-" + std::to_string(spec.width) + "x" + std::to_string(spec.height);
            SaveImage(options, ours.image, "quorvex-" + size + ".png");
            if (options.peer) SaveImage(options, peer.image, "llvmpipe-" + size + ".png");
        } else if (first.pixels != ours.image.pixels) {
            std::printf("%8u the picture differs from the one drawn with %u threads\n", threads, options.threads[0]);
            allPassed = false;
        }
    }
    std::printf("\n");
    return allPassed;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: quorvex-raster-bench [--sizes WxH,...] [--threads N,...|all] [--scenes sphere,demo] "
                     "[--frames N] [--peer llvmpipe|none] [--images DIR]\n");
        return 2;
    }
    bool allPassed = true;
    for (auto [width, height] : options.sizes) {
        DemoFrame sphere;
        for (Scene scene : options.scenes) {
            if (scene == Scene::Sphere && sphere.width == 0) sphere = MakeDemoFrame(width, height);
            allPassed &= Report(options, {scene, width, height, &sphere});
        }
    }
    return allPassed ? 0 : 1;
}
