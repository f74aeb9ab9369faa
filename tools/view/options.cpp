#include "tools/view/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/display/settings.h"
#include "tools/import/import_flags.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: quorvex-view FILE [--png OUT [--size WxH] [--time SECONDS]] %s\n"
                 "  models of other formats are imported first, as quorvex-import does it (see its usage)\n",
                 kImportFlagsUsage);
}

}  // namespace

std::optional<ViewOptions> ParseViewOptions(int argc, char** argv) {
    ViewOptions options;
    bool sized = false, timed = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const FlagTaken taken = TakeImportFlag("quorvex-view", argc, argv, i, options.import);
        if (taken == FlagTaken::Bad) return std::nullopt;
        if (taken == FlagTaken::Yes) continue;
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
        } else if (argument[0] != '-' && options.model.empty()) {
            options.model = argument;
            continue;
        } else {
            usage();
            return std::nullopt;
        }
        ++i;
    }
    if (options.model.empty() || (options.png.empty() && (sized || timed))) {
        usage();
        return std::nullopt;
    }
    return options;
}
