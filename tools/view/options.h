// The viewer's command line: FILE [--png OUT --size WxH --time SECONDS] and the import's flags.
#pragma once
#include <optional>
#include <string>

#include "tools/import/importer.h"

struct ViewOptions {
    std::string model;
    std::string png;  // empty: show in a window
    int width = 1280, height = 720;
    double seconds = 0.0;       // the instant drawn into the PNG
    ImportOptions import;       // how models of other formats are imported
};

// The options, or nothing after printing why to standard error.
std::optional<ViewOptions> ParseViewOptions(int argc, char** argv);
