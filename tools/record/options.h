// quorvex-record's command line: OUT [--size WxH] [--fps N] [--seconds S] [--crf Q].
#pragma once
#include <optional>
#include <string>

struct RecordOptions {
    std::string out;
    int width = 1920, height = 1080;
    int fps = 60;
    double seconds = 30.0;  // the demo's whole run
    int crf = 18;
    bool help = false;
};

extern const char kRecordUsage[];

// The options, or nothing after one line on standard error.
std::optional<RecordOptions> ParseRecordOptions(int argc, char** argv);
