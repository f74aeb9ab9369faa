#include "tools/view/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/display/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvex-view FILE [--png OUT [--size WxH] [--time SECONDS] | --video OUT.mp4|OUT.webm [--size WxH]\n"
    "       [--seconds S]] [--largest-texture N]\n";

}  // namespace

std::optional<ViewOptions> ParseViewOptions(int argc, char** argv) {
    ViewOptions options;
    bool sized = false, timed = false, turned = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argument, "--png") == 0 && value) {
            options.png = value;
        } else if (std::strcmp(argument, "--size") == 0 && value) {
            auto size = host::display::ParseSize(value);
            // The window is at least 320 x 180; the bitmap at most the desktop the size implies.
            if (!size || size->width < 320 || size->height < 180 || size->width > 8192 || size->height > 8192) {
                std::fprintf(stderr, "quorvex-view: --size wants WxH from 320x180 to 8192x8192, not %s\n", value);
                return std::nullopt;
            }
            options.width = size->width;
            options.height = size->height;
            sized = true;
        } else if (std::strcmp(argument, "--time") == 0 && value) {
            char* end = nullptr;
            options.seconds = std::strtod(value, &end);
            if (*end != '\0' || !(options.seconds >= 0.0 && options.seconds < 2000.0)) {
                std::fprintf(stderr, "quorvex-view: --time wants seconds from 0 to 2000, not %s\n", value);
                return std::nullopt;
            }
            timed = true;
        } else if (std::strcmp(argument, "--video") == 0 && value) {
            options.video = value;
        } else if (std::strcmp(argument, "--seconds") == 0 && value) {
            char* end = nullptr;
            options.turnSeconds = std::strtod(value, &end);
            if (*end != '\0' || !(options.turnSeconds >= 0.1 && options.turnSeconds <= 600.0)) {
                std::fprintf(stderr, "quorvex-view: --seconds wants a length from 0.1 to 600 seconds, not %s\n", value);
                return std::nullopt;
            }
            turned = true;
        } else if (std::strcmp(argument, "--largest-texture") == 0 && value) {
            char* end = nullptr;
            long side = std::strtol(value, &end, 10);
            if (*end != '\0' || side < 1 || side > 4096 || (side & (side - 1)) != 0) {
                std::fprintf(stderr, "quorvex-view: --largest-texture wants a power of two up to 4096, not %s\n",
                             value);
                return std::nullopt;
            }
            options.largestTexture = int(side);
        } else if (argument[0] != '-' && options.model.empty()) {
            options.model = argument;
            continue;
        } else {
            std::fputs(kUsage, stderr);
            return std::nullopt;
        }
        ++i;
    }
    const bool headless = !options.png.empty() || !options.video.empty();
    if (options.model.empty() || (!options.png.empty() && !options.video.empty()) || (!headless && sized) ||
        (options.png.empty() && timed) || (options.video.empty() && turned)) {
        std::fputs(kUsage, stderr);
        return std::nullopt;
    }
    return options;
}
