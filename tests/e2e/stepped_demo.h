// The demo in this process, headless in a 640 x 360 window, with a clock of our own that steps
// a fixed time a frame, and a copy of every picture its window shows.
#pragma once
#include <cstdint>
#include <vector>

namespace e2e {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Runs the demo for frames frames, frame f (from 1) starting (f - 1) * step microseconds after
// launch, then past its 30 seconds. shown[f] is what the window showed at the start of frame
// f + 1: frame f's drawing.
std::vector<Picture> RunSteppedDemo(int64_t step, int frames);

}  // namespace e2e
