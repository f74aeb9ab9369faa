/*
 * Turns the command line into a RecordOptions, starting from the defaults and overwriting what is
 * named. Arguments may come in any order, and a repeated option keeps its last value. The first
 * bad argument ends the parse with a message and no options. With --help the output name may be
 * empty, so the caller must look at help before using the rest.
 */
#include "tools/record/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/display/settings.h"

const char kRecordUsage[] =
    "usage: quorvex-record OUT.mp4|OUT.webm [--size WxH] [--fps N] [--seconds S] [--crf Q]\n"
    "  the demo's run, drawn on a fixed step of 1/N s, with its music: H.264 and AAC in .mp4,\n"
    "  VP9 and Opus in .webm; 1920x1080, 60 fps, 30 s (the whole run) and quality 18 unless told\n";

namespace {

// The whole text must be a number in range, or value stays as it was: "60" passes, "60fps" stops
// at the f, and an empty text has no digits. A number too big for long comes back as the largest
// long, which the ranges used here refuse.
bool wholeNumber(const char* text, long low, long high, int& value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    value = int(number);
    return true;
}

}  // namespace

std::optional<RecordOptions> ParseRecordOptions(int argc, char** argv) {
    RecordOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Null when the option is the last argument; its branch is then passed over and the usage
        // is printed.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool valid = true;
        if (std::strcmp(argument, "--help") == 0) {
            options.help = true;
            return options;
        } else if (std::strcmp(argument, "--size") == 0 && value) {
            auto size = host::display::ParseSize(value);
            // Even sides matter to the recorder, which asks for a desktop of width / 2 * 3 and
            // gets two thirds of it: 1920 gives 2880 and again 1920, but 1921 would also end as
            // 1920.
            valid = size && size->width >= 64 && size->height >= 36 && size->width <= 7680 && size->height <= 4320 &&
                    size->width % 2 == 0 && size->height % 2 == 0;
            if (valid) options.width = size->width, options.height = size->height;
            if (!valid)
                std::fprintf(stderr, "quorvex-record: --size wants even WxH from 64x36 to 7680x4320, not %s\n", value);
        } else if (std::strcmp(argument, "--fps") == 0 && value) {
            valid = wholeNumber(value, 1, 240, options.fps);
            if (!valid)
                std::fprintf(stderr, "quorvex-record: --fps wants frames a second from 1 to 240, not %s\n", value);
        } else if (std::strcmp(argument, "--seconds") == 0 && value) {
            char* end = nullptr;
            // Written straight into the options, which are thrown away if the check fails. "nan"
            // and "inf" are numbers to strtod, but the range test refuses both.
            options.seconds = std::strtod(value, &end);
            // The demo ends at 30 seconds: there is no more to record.
            valid = end != value && *end == '\0' && options.seconds > 0.0 && options.seconds <= 30.0;
            if (!valid)
                std::fprintf(stderr, "quorvex-record: --seconds wants more than 0 and at most 30, not %s\n", value);
        } else if (std::strcmp(argument, "--crf") == 0 && value) {
            valid = wholeNumber(value, 0, 63, options.crf);
            if (!valid)
                std::fprintf(
                    stderr,
                    "quorvex-record: --crf wants a quality from 0 (best) to 51 for .mp4, 63 for .webm, not %s\n",
                    value);
        } else if (argument[0] != '-' && options.out.empty()) {
            options.out = argument;
            // The name takes one argument, so this skips the ++i below that steps over an option's
            // value. A second name finds out already filled and ends in the usage.
            continue;
        } else {
            std::fputs(kRecordUsage, stderr);
            return std::nullopt;
        }
        if (!valid) return std::nullopt;
        ++i;
    }
    if (options.out.empty()) {
        std::fputs(kRecordUsage, stderr);
        return std::nullopt;
    }
    return options;
}
