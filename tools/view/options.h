// The viewer's command line: FILE [--png OUT [--size WxH] [--time SECONDS] [--yaw DEGREES]
// [--pitch DEGREES] [--distance RADII] | --video OUT [--size WxH] [--seconds S] [--pitch DEGREES]
// [--distance RADII]] [--no-vsync] and the import's flags.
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
    // The PNG's camera: the turn about the model's vertical axis (none: the demo's turn at
    // that instant), the look down from above, and the distance in framing radii.
    std::optional<double> yawDegrees;
    double pitchDegrees = 20.0;
    double distanceRadii = 2.0;
    bool vsync = true;  // in a window, frames follow the display's refresh
    std::string video;          // empty: no turntable video
    double turnSeconds = 10.0;  // the video's length: one whole turn
};

// The options, or nothing after printing why to standard error (exit status 2). --help and
// --version are answered before this.
std::optional<ViewOptions> ParseViewOptions(int argc, char** argv);

extern const std::string kViewUsage;
