// The viewer's command line: FILE [--png OUT --size WxH --time SECONDS | --video OUT --size WxH
// --seconds S] [--largest-texture N].
#pragma once
#include <optional>
#include <string>

struct ViewOptions {
    std::string model;
    std::string png;  // empty: show in a window
    int width = 1280, height = 720;
    double seconds = 0.0;       // the instant drawn into the PNG
    std::string video;          // empty: no turntable video
    double turnSeconds = 10.0;  // the video's length: one whole turn
    int largestTexture = 4096;  // texels a side of the textures an import makes
};

// The options, or nothing after printing why to standard error.
std::optional<ViewOptions> ParseViewOptions(int argc, char** argv);
