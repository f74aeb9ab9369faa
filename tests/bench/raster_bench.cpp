// The frame benchmark: the demo-like frame drawn by our rasterizer and by Mesa's llvmpipe in
// the same run, in milliseconds per frame (median) at several thread counts, with the PSNR
// between the two pictures.
//
//   quorvex-raster-bench [--sizes 1920x1080,2560x1440] [--threads 1,2,4,all] [--frames 20]
//                        [--images DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/raster/image_file.h"
#include "tests/support/llvmpipe/llvmpipe_peer.h"
#include "host/raster/warp3d_host.h"
#include "raster_frame.h"

namespace {

using host::raster::Image;

constexpr unsigned kWarmUpFrames = 2;

struct Options {
    std::vector<std::pair<uint32_t, uint32_t>> sizes{{1920, 1080}, {2560, 1440}};
    std::vector<unsigned> threads;
    unsigned frames = 20;
    std::string images;
};

struct Run {
    bool ok = false;
    std::string reason;
    std::vector<double> milliseconds;  // per timed frame
    Image image;
};

// Both rasterizers take turns, a few frames at a time, so that a busy machine slows both alike.
constexpr unsigned kRounds = 4;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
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
        } else if (flag == "--frames") {
            options.frames = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            if (options.frames == 0 || options.frames > 10000) return false;
        } else if (flag == "--images") {
            options.images = value;
        } else {
            return false;
        }
    }
    options.threads.erase(std::unique(options.threads.begin(), options.threads.end()), options.threads.end());
    return true;
}

// Draws the warm-up and timed frames and keeps the median time and the last picture.
template <typename CopyOut>
Run Measure(Warp3DIFace* iface, const DemoFrame& frame, unsigned frames, CopyOut copyOut) {
    Run run;
    Image& image = run.image;
    image.width = frame.width;
    image.height = frame.height;
    image.pixels.assign(size_t(frame.width) * frame.height, 0);
    BitMap bitmap{frame.width, frame.height, frame.width * 4, 32, image.pixels.data()};
    FrameReplay replay(iface, frame, &bitmap);
    if (!replay.Ready()) {
        run.reason = "no rasterizer context";
        return run;
    }
    for (unsigned n = 0; n < kWarmUpFrames + frames; ++n) {
        auto start = std::chrono::steady_clock::now();
        replay.Draw(n);
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        if (n >= kWarmUpFrames) run.milliseconds.push_back(elapsed.count());
    }
    copyOut(replay.Context());
    run.ok = true;
    return run;
}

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
Run MeasureLlvmpipe(const DemoFrame& frame, unsigned threads, unsigned frames) {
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
        host::raster::GlStatus status;
        std::string reason;
        Warp3DIFace* iface = host::raster::LlvmpipeWarp3DInterface(&status, &reason);
        Run result;
        if (iface != nullptr) result = Measure(iface, frame, frames, host::raster::LlvmpipeCopyToBitMap);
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

Run MeasureOurs(const DemoFrame& frame, unsigned threads, unsigned frames) {
    setenv("QUORVEX_RASTER_THREADS", std::to_string(threads).c_str(), 1);
    return Measure(HostWarp3DInterface(), frame, frames, [](W3D_Context*) {});
}

void SaveImage(const Options& options, const Image& image, const std::string& name) {
    if (options.images.empty()) return;
    std::string reason;
    if (!host::raster::WritePng(options.images + "/" + name, image, &reason)) std::fprintf(stderr, "%s\n", reason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: quorvex-raster-bench [--sizes WxH,...] [--threads N,...|all] [--frames N] [--images DIR]\n");
        return 2;
    }
    bool allPassed = true;
    for (auto [width, height] : options.sizes) {
        DemoFrame frame = MakeDemoFrame(width, height);
        std::printf("frame %ux%u: %zu triangles, %u frames timed in %u turns each (median ms/frame)\n", width, height,
                    frame.indices.size() / 3, std::max(1u, options.frames / kRounds) * kRounds, kRounds);
        std::printf("%8s %12s %12s %8s %10s\n", "threads", "quorvex", "llvmpipe", "ratio", "PSNR dB");
        Image first;
        for (unsigned threads : options.threads) {
            Run ours, peer;
            for (unsigned round = 0; round < kRounds; ++round) {
                unsigned frames = std::max(1u, options.frames / kRounds);
                Run p = MeasureLlvmpipe(frame, threads, frames);
                Run o = MeasureOurs(frame, threads, frames);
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
            double psnr = host::raster::Psnr(ours.image, peer.image);
            double mine = Median(ours.milliseconds), theirs = Median(peer.milliseconds);
            bool met = mine < theirs && psnr >= 35.0;
            std::printf("%8u %12.2f %12.2f %8.2f %10.2f%s\n", threads, mine, theirs, theirs / mine, psnr,
                        met ? "" : "  (misses target)");
            allPassed &= met;
            if (first.pixels.empty()) {
                first = ours.image;
                std::string size = std::to_string(width) + "x" + std::to_string(height);
                SaveImage(options, ours.image, "quorvex-" + size + ".png");
                SaveImage(options, peer.image, "llvmpipe-" + size + ".png");
            } else if (first.pixels != ours.image.pixels) {
                std::printf("%8u the picture differs from the one drawn with %u threads\n", threads, options.threads[0]);
                allPassed = false;
            }
        }
        std::printf("\n");
    }
    return allPassed ? 0 : 1;
}
