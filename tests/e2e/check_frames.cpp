// Checks the frames a headless run captured: each shows the clear colour at its corners and
// something else in its middle, and the middle changes from one frame to the next.
// Usage: quorvex-check-frames FOLDER MIN_FRAMES
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/image/png_file.h"
#include "tests/e2e/clear_colour.h"

namespace {

using e2e::Channel;
using host::Image;

// The colour of a pixel, without its alpha.
uint32_t at(const Image& image, uint32_t x, uint32_t y) { return image.pixels[size_t(y) * image.width + x] & 0xffffff; }

// Pixels of the middle third that are not the clear colour, and how many differ from the other image.
struct Middle {
    long drawn = 0;
    long changed = 0;
};

Middle compare(const Image& image, const Image* previous) {
    Middle middle;
    for (uint32_t y = image.height / 3; y < 2 * image.height / 3; ++y) {
        for (uint32_t x = image.width / 3; x < 2 * image.width / 3; ++x) {
            if (!e2e::IsClearColour(at(image, x, y))) ++middle.drawn;
            if (previous && at(image, x, y) != at(*previous, x, y)) ++middle.changed;
        }
    }
    return middle;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER MIN_FRAMES\n", argv[0]);
        return 2;
    }
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    size_t wanted = std::strtoul(argv[2], nullptr, 10);
    if (paths.size() < wanted) {
        std::fprintf(stderr, "%zu frames, wanted at least %zu\n", paths.size(), wanted);
        return 1;
    }
    int failures = 0;
    Image previous;
    for (size_t i = 0; i < paths.size(); ++i) {
        Image image;
        std::string reason;
        if (!host::ReadPng(paths[i], image, &reason) || image.width < 3 || image.height < 3) {
            std::fprintf(stderr, "%s: not a readable frame %s\n", paths[i].c_str(), reason.c_str());
            return 1;
        }
        uint32_t w = image.width - 1, h = image.height - 1;
        for (auto [x, y] : {std::pair{0u, 0u}, {w, 0u}, {0u, h}, {w, h}}) {
            const uint32_t p = at(image, x, y);
            if (e2e::IsClearColour(p)) continue;
            std::fprintf(stderr, "%s: corner (%u, %u) is (%d, %d, %d), not the clear colour\n", paths[i].c_str(), x, y,
                         Channel(p, 16), Channel(p, 8), Channel(p, 0));
            ++failures;
        }
        bool sameSize = i > 0 && previous.width == image.width && previous.height == image.height;
        Middle middle = compare(image, sameSize ? &previous : nullptr);
        long area = long(image.width / 3) * (image.height / 3);
        if (middle.drawn < area / 20) {
            std::fprintf(stderr, "%s: the middle shows almost nothing but the clear colour\n", paths[i].c_str());
            ++failures;
        }
        if (sameSize && middle.changed == 0) {
            std::fprintf(stderr, "%s: the middle is the same as in the frame before\n", paths[i].c_str());
            ++failures;
        }
        previous = std::move(image);
    }
    if (failures == 0) std::printf("%zu frames checked\n", paths.size());
    return failures == 0 ? 0 : 1;
}
