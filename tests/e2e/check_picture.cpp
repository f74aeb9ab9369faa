// Checks one picture the viewer drew: something besides the clear colour, and with --textured
// more than a handful of colours in it.
// Usage: quorvex-check-picture PNG [--textured]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "host/image/png_file.h"
#include "tests/e2e/clear_colour.h"

namespace {

// A model as thin as a line still covers this many pixels; fewer are taken for nothing drawn.
constexpr long kFewestDrawn = 16;
constexpr size_t kHandfulOfColours = 8;

}  // namespace

int main(int argc, char** argv) {
    bool textured = argc == 3 && std::strcmp(argv[2], "--textured") == 0;
    if (argc != 2 && !textured) {
        std::fprintf(stderr, "usage: %s PNG [--textured]\n", argv[0]);
        return 2;
    }
    host::Image image;
    std::string reason;
    if (!host::ReadPng(argv[1], image, &reason)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    long drawn = 0;
    std::set<uint32_t> colours;
    for (uint32_t p : image.pixels) {
        if (e2e::IsClearColour(p)) continue;
        ++drawn;
        colours.insert(p & 0xffffff);
    }
    std::printf("%ld pixels drawn in %zu colours\n", drawn, colours.size());
    if (drawn < kFewestDrawn) {
        std::fprintf(stderr, "%s: nothing but the clear colour\n", argv[1]);
        return 1;
    }
    if (textured && colours.size() <= kHandfulOfColours) {
        std::fprintf(stderr, "%s: a textured model in %zu colours\n", argv[1], colours.size());
        return 1;
    }
    return 0;
}
