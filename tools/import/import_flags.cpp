/*
 * Turns one command-line flag, with its value if it takes one, into a setting in ImportOptions.
 * The switch and the axis flag are handled directly, the numeric flags through a table of ranges,
 * wordings and setters. A setting changes, and the caller's index moves, only after the value has
 * passed its checks.
 */
#include "tools/import/import_flags.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/import/assimp_scene.h"

namespace {

// Both bounds are themselves accepted. The upper bounds of the int settings keep their casts
// lossless.
struct Numeric {
    const char* flag;
    long least, most;
    bool powerOfTwo;
    const char* wants;
    void (*set)(ImportOptions&, long);
};

const Numeric kNumerics[] = {
    {"--largest-texture", 1, 4096, true, "a power of two up to 4096",
     [](ImportOptions& o, long n) { o.largestTexture = int(n); }},
    {"--memory-limit", 64, 1L << 30, false, "megabytes from 64",
     [](ImportOptions& o, long n) { o.limits.memoryMb = n; }},
    {"--time-limit", 1, 1 << 24, false, "seconds from 1", [](ImportOptions& o, long n) { o.limits.seconds = int(n); }},
    {"--file-limit", 1, 1L << 30, false, "megabytes from 1", [](ImportOptions& o, long n) { o.limits.fileMb = n; }},
};

}  // namespace

FlagTaken TakeImportFlag(const char* tool, int argc, char** argv, int& i, ImportOptions& options) {
    const char* flag = argv[i];
    if (std::strcmp(flag, "--allow-outside") == 0) {
        options.allowOutside = true;
        return FlagTaken::Yes;
    }
    if (std::strcmp(flag, "--up") == 0) {
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (!IsAxisName(value)) {
            std::fprintf(stderr, "%s: --up wants x, y, z, -x, -y or -z, not %s\n", tool, *value ? value : "nothing");
            return FlagTaken::Bad;
        }
        options.up = value;
        ++i;
        return FlagTaken::Yes;
    }
    for (const Numeric& numeric : kNumerics) {
        if (std::strcmp(flag, numeric.flag) != 0) continue;
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value, &end, 10);
        // `end` catches trailing text, as in 4k, and errno catches overflow, which is why it is
        // cleared first. n & (n - 1) drops the lowest set bit: 4096 & 4095 gives 0, but 3000 &
        // 2999 gives 2992.
        if (!*value || *end != '\0' || errno != 0 || n < numeric.least || n > numeric.most ||
            (numeric.powerOfTwo && (n & (n - 1)) != 0)) {
            std::fprintf(stderr, "%s: %s wants %s, not %s\n", tool, flag, numeric.wants, *value ? value : "nothing");
            return FlagTaken::Bad;
        }
        numeric.set(options, n);
        ++i;
        return FlagTaken::Yes;
    }
    return FlagTaken::No;
}
