// The demo in this process, started and drawn as it always is, but on a clock of our own that
// steps a fixed time a frame, whatever the machine's speed; every frame it puts on view goes to
// a callback first. For the recorder and the tests that look at the demo's pictures.
#pragma once
#include <cstdint>
#include <functional>

struct BitMap;

namespace host::display {
class Surface;
}

namespace stepped {

// What the demo puts on view: the rectangle of the bitmap it drew (drawing finished), and the
// surface of the window or screen it goes on.
struct Shown {
    const BitMap* bitmap;
    int x, y, width, height;
    host::display::Surface* surface;
};

// Frame f from 1 to `frames` starts (f - 1) * numerator / divisor microseconds after launch;
// the next starts past the demo's 30 seconds, so that it is the demo's last, drawn and never
// shown. At each buffer switch onShown gets what goes on view: at the start of frame f, frame
// f - 1's drawing (at frame 1, nothing drawn yet); frames + 1 calls in all. onShown returning
// false ends the run in the same way after the frame in progress, and is not called again. The
// caller sets the display up through the host's settings (QUORVEX_MODE and the rest) and runs
// this from the demo's data folder.
void RunDemo(int64_t numerator, int64_t divisor, int frames, const std::function<bool(const Shown&)>& onShown);

}  // namespace stepped
