// The demo in this process, with a clock of our own that steps a fixed time a frame, and a copy
// of every picture its window shows: headless in a 640 x 360 window, or on the display that
// DISPLAY names in such a window or on a 1920 x 1080 screen (read back from the X server).
#pragma once
#include <cstdint>
#include <vector>

namespace e2e {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

enum class Where { Headless, DisplayWindow, DisplayScreen };

// Runs the demo for frames frames, frame f (from 1) starting (f - 1) * step microseconds after
// launch, then past its 30 seconds. shown[f] is what the window showed at the start of frame
// f + 1: frame f's drawing.
std::vector<Picture> RunSteppedDemo(int64_t step, int frames, Where where = Where::Headless);

}  // namespace e2e
