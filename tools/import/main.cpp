// quorvex-import IN OUTDIR [--keep-scale] [--largest-texture N]: any model assimp reads, with its
// pictures, written as the engine's own OBJ, MTL and DXT1 DDS files into OUTDIR.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/import/importer.h"

namespace {

constexpr const char* kUsage = "usage: quorvex-import IN OUTDIR [--keep-scale] [--largest-texture N]\n";

// Taking 1 away flips the lowest set bit and those below it, so nothing is left only when there
// was a single bit: 4096 & 4095 is 0, but 6 & 5 is 4.
bool isPowerOfTwo(long n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-scale") == 0) {
            options.keepScale = true;
        } else if (std::strcmp(argv[i], "--largest-texture") == 0 && i + 1 < argc) {
            char* end = nullptr;
            // Trailing text, as in 512px, stops end short of the terminator, and an empty argument
            // gives 0, which is no power of two; both are refused.
            const long side = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || !isPowerOfTwo(side) || side > 4096) {
                std::fprintf(stderr, "quorvex-import: --largest-texture wants a power of two up to 4096, not %s\n",
                             argv[i]);
                return 2;
            }
            options.largestTexture = int(side);
        } else if (argv[i][0] != '-' && pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            // Also reached when --largest-texture is the last argument and has no value after it.
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (pathCount != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ImportReport report;
    ImportResult result;
    try {
        result = ImportModel(paths[0], paths[1], options, report);
    } catch (const std::bad_alloc&) {
        // The assignment above never happened, so obj is still empty and the failure branch below
        // prints this.
        result.error = "out of memory";
    }
    if (result.obj.empty()) {
        std::fprintf(stderr, "quorvex-import: %s: %s\n", paths[0], result.error.c_str());
        return 1;
    }
    std::fputs(result.summary.c_str(), stdout);
    return 0;
}
