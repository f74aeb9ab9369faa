/*
 * Turns the command line into ViewOptions, or prints what is wrong and returns nothing.
 * ParseViewOptions takes each argument as the end of options, a model name, an import flag or an
 * entry of kOptions, in that order, and the entry's reader checks and stores the value. Options
 * may come before the --png or --video they belong to, so whether they fit together is judged only
 * after the last argument.
 */
#include "tools/view/options.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/display/settings.h"
#include "tools/import/import_flags.h"

const std::string kViewUsage =
    std::string(
        "usage: quorvex-view FILE [--no-vsync] [import flags]\n"
        "       quorvex-view FILE --png OUT.png [--size WxH] [--time SECONDS] [--yaw DEGREES]\n"
        "                         [--pitch DEGREES] [--distance RADII] [import flags]\n"
        "       quorvex-view FILE --video OUT.mp4|OUT.webm [--size WxH] [--seconds S]\n"
        "                         [--pitch DEGREES] [--distance RADII] [import flags]\n"
        "Shows a model of any format quorvex-import reads in a window (drag to turn it, wheel to\n"
        "move it, R resets the camera, W draws the edges, Esc ends; drop another file on the window\n"
        "to open it), or draws one frame headless into a PNG file: --time picks the instant, --yaw\n"
        "the turn (default: the demo's at that instant), --pitch the look from above (default 20),\n"
        "--distance the camera's distance in radii of the model's bounding sphere (default 2); or\n"
        "makes a video of one whole turn over --seconds (10), H.264 in MP4 or VP9 in WebM.\n"
        "Models of other formats are imported first, as quorvex-import does (see its usage):\n  ") +
    kImportFlagsUsage + "\n";

namespace {

namespace fs = std::filesystem;

// A number from low to high, the whole of the text.
bool number(const char* text, double low, double high, double& value) {
    // strtod leaves end at the first character it did not use: at text itself when there is no
    // number, at the "s" of "10s". Both are refused, and so is NaN, which fails the range
    // comparisons. value is written even on refusal, which does no harm as the caller then drops
    // the options.
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool readSize(const char* value, ViewOptions& options) {
    auto size = host::display::ParseSize(value);
    // The window is at least 320 x 180; the bitmap at most the desktop the size implies.
    if (!size || size->width < 320 || size->height < 180 || size->width > 8192 || size->height > 8192) return false;
    options.width = size->width;
    options.height = size->height;
    return true;
}

// What an option is for: any run, the picture, the video, or either of them.
enum class For { Any, Png, Video, Headless };

// One entry of the table the parser searches. read stores the value and returns false to refuse
// it, whereupon the parser prints name and wants; an entry whose wants is null must therefore have
// a reader that accepts.
struct Option {
    const char* name;
    const char* wants;  // what the value must be, for the message; null: a flag without one
    // Any is not checked after parsing; the other values tie the option to a kind of output.
    For use;
    bool (*read)(const char* value, ViewOptions& options);
};

// --png and --video are For::Any because they choose the output themselves. --yaw fills an
// optional, so "--yaw 0" still counts as given and replaces the demo's turn. An option added here
// is found by the parser without further code, but kViewUsage has to be extended by hand.
const Option kOptions[] = {
    {"--png", "a file name ending in .png", For::Any,
     [](const char* v, ViewOptions& o) {
         o.png = v;
         return true;
     }},
    {"--video", "a file name ending in .mp4 or .webm", For::Any,
     [](const char* v, ViewOptions& o) {
         o.video = v;
         return true;
     }},
    {"--size", "WxH from 320x180 to 8192x8192", For::Headless, readSize},
    {"--time", "seconds from 0 to 2000", For::Png,
     [](const char* v, ViewOptions& o) { return number(v, 0, 2000, o.seconds); }},
    {"--seconds", "a length from 0.1 to 600 seconds", For::Video,
     [](const char* v, ViewOptions& o) { return number(v, 0.1, 600, o.turnSeconds); }},
    {"--yaw", "degrees from -360 to 360", For::Png,
     [](const char* v, ViewOptions& o) { return number(v, -360, 360, o.yawDegrees.emplace()); }},
    {"--pitch", "degrees from -89 to 89", For::Headless,
     [](const char* v, ViewOptions& o) { return number(v, -89, 89, o.pitchDegrees); }},
    {"--distance", "radii from 1.05 to 20", For::Headless,
     [](const char* v, ViewOptions& o) { return number(v, 1.05, 20, o.distanceRadii); }},
    {"--no-vsync", nullptr, For::Any,
     [](const char*, ViewOptions& o) {
         o.vsync = false;
         return true;
     }},
};

// The PNG is written after the model is imported and drawn: what cannot be written is refused first.
bool writablePng(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        std::fprintf(stderr, "quorvex-view: --png wants a file, and %s is a folder\n", path.c_str());
        return false;
    }
    const size_t length = path.size();
    // At least one character must stand before the ending: ".png" is refused, "a.png" and "a.PNG"
    // pass. The length test comes first, as length - 4 would wrap round for a shorter path.
    if (length < 5 || strcasecmp(path.c_str() + length - 4, ".png") != 0) {
        std::fprintf(stderr, "quorvex-view: --png writes PNG files only: %s does not end in .png\n", path.c_str());
        return false;
    }
    // Made absolute first because a bare "out.png" has an empty parent path; this way its folder
    // is the current one.
    const fs::path folder = fs::absolute(path, error).parent_path();
    if (error || !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "quorvex-view: no folder %s for the PNG\n", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::optional<ViewOptions> ParseViewOptions(int argc, char** argv) {
    ViewOptions options;
    // These three keep the name of the last option of their kind, for the message if it does not
    // fit the output chosen.
    const char* pngOnly = nullptr;
    const char* videoOnly = nullptr;
    const char* headlessOnly = nullptr;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Everything after the first "--" is a model name, so a file called "-a.obj" can be
        // opened.
        if (!optionsEnd && std::strcmp(argument, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (optionsEnd || argument[0] != '-') {
            if (!options.model.empty()) {
                std::fprintf(stderr, "quorvex-view: one model at a time, not %s and %s\n", options.model.c_str(),
                             argument);
                return std::nullopt;
            }
            options.model = argument;
            continue;
        }
        // Import flags are tried before the viewer's own table, so a name in both would go to the
        // import.
        const FlagTaken taken = TakeImportFlag("quorvex-view", argc, argv, i, options.import);
        if (taken == FlagTaken::Bad) return std::nullopt;
        if (taken == FlagTaken::Yes) continue;
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (std::strcmp(argument, candidate.name) == 0) option = &candidate;
        if (!option) {
            std::fprintf(stderr, "quorvex-view: unknown option %s\n%s", argument, kViewUsage.c_str());
            return std::nullopt;
        }
        // A flag reads "" and a valued option at the end of the line gets null, which drops the
        // "not ..." from the message. The next argument is taken whatever it starts with, which
        // lets "--pitch -30" work.
        const char* value = option->wants ? (i + 1 < argc ? argv[++i] : nullptr) : "";
        if (!value || !option->read(value, options)) {
            std::fprintf(stderr, "quorvex-view: %s wants %s%s%s\n", option->name, option->wants, value ? ", not " : "",
                         value ? value : "");
            return std::nullopt;
        }
        if (option->use == For::Png) pngOnly = option->name;
        if (option->use == For::Video) videoOnly = option->name;
        if (option->use == For::Headless) headlessOnly = option->name;
    }
    if (options.model.empty()) {
        std::fprintf(stderr, "quorvex-view: no model given\n%s", kViewUsage.c_str());
        return std::nullopt;
    }
    if (!options.png.empty() && !options.video.empty()) {
        std::fprintf(stderr, "quorvex-view: a picture (--png) or a video (--video), not both\n");
        return std::nullopt;
    }
    // Picture and video together are already refused, so this also catches "--time 3 --video
    // a.mp4".
    if (options.png.empty() && pngOnly) {
        std::fprintf(stderr, "quorvex-view: %s is for the picture --png draws\n", pngOnly);
        return std::nullopt;
    }
    if (options.video.empty() && videoOnly) {
        std::fprintf(stderr, "quorvex-view: %s is for the video --video makes\n", videoOnly);
        return std::nullopt;
    }
    if (options.png.empty() && options.video.empty() && headlessOnly) {
        std::fprintf(stderr, "quorvex-view: %s is for the picture --png draws or the video --video makes\n",
                     headlessOnly);
        return std::nullopt;
    }
    // Comes last, so the disk is looked at only once the command line itself makes sense.
    if (!options.png.empty() && !writablePng(options.png)) return std::nullopt;
    return options;
}
