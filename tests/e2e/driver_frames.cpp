// The demo's frames at fixed times, as the rasterizer QUORVEX_RASTER names draws them (the
// driver that drew them is printed), and their comparison with another driver's frames.
// Usage: quorvex-driver-frames save DIR [window|screen]   (run in the demo's data folder;
//                                                          headless, or on DISPLAY's server)
//        quorvex-driver-frames compare DIR DIR LEAST_DB
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/image/image_compare.h"
#include "host/image/png_file.h"
#include "host/w3d/driver_choice.h"
#include "tests/e2e/stepped_demo.h"

namespace {

constexpr int64_t kStep = 250000;  // microseconds a frame: the model turns half a radian
constexpr int kFrames = 12;

std::string framePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%02d.png", frame);
    return folder + name;
}

int save(const std::string& folder, e2e::Where where) {
    const std::vector<e2e::Picture> shown = e2e::RunSteppedDemo(kStep, kFrames, where);
    std::printf("driver: %s\n", host::RasterDriverName().c_str());
    if (shown.size() < size_t(kFrames + 1)) {
        std::fprintf(stderr, "%zu pictures shown, wanted %d\n", shown.size(), kFrames + 1);
        return 1;
    }
    for (int f = 1; f <= kFrames; ++f) {
        host::Image image{uint32_t(shown[f].width), uint32_t(shown[f].height), shown[f].pixels};
        std::string reason;
        if (!host::WritePng(framePath(folder, f), image, &reason)) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return 1;
        }
    }
    return 0;
}

int compare(const std::string& first, const std::string& second, double least) {
    int failures = 0;
    double worst = 1e9;
    for (int f = 1; f <= kFrames; ++f) {
        host::Image a, b;
        std::string reason;
        if (!host::ReadPng(framePath(first, f), a, &reason) ||
            !host::ReadPng(framePath(second, f), b, &reason)) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return 1;
        }
        const double psnr = host::Psnr(a, b);
        worst = std::min(worst, psnr);
        if (psnr < least) {
            std::fprintf(stderr, "frame %d: %.2f dB, wanted %.1f\n", f, psnr, least);
            ++failures;
        }
    }
    std::printf("driver frames: the least PSNR over %d frames is %.2f dB\n", kFrames, worst);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "save") == 0) {
        if (argc == 3) return save(argv[2], e2e::Where::Headless);
        if (std::strcmp(argv[3], "window") == 0) return save(argv[2], e2e::Where::DisplayWindow);
        if (std::strcmp(argv[3], "screen") == 0) return save(argv[2], e2e::Where::DisplayScreen);
    }
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: %s save DIR [window|screen] | compare DIR DIR LEAST_DB\n", argv[0]);
    return 2;
}
