/*
 * Sets the environment for video, screen mode and sound, then runs the demo on a stepped clock and
 * copies the window's pixels at each callback.
 */
#include "tests/e2e/stepped_demo.h"

#include <cstdlib>

#include "host/display/surface.h"
#include "tests/e2e/window_pixels.h"
#include "tools/common/stepped_demo.h"

namespace e2e {

std::vector<Picture> RunSteppedDemo(int64_t step, int frames, Where where) {
    // These settings outlast the call, so both branches act: a value left by an earlier headless
    // run must not reach a display run.
    if (where == Where::Headless)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    if (where == Where::DisplayScreen) {
        setenv("QUORVEX_MODES", "1920x1080x24", 1);
        setenv("QUORVEX_MODE", "1920x1080x24", 1);
    } else {
        setenv("QUORVEX_MODE", "cancel", 1);
        setenv("QUORVEX_DESKTOP", "960x540", 1);  // a 640 x 360 window
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("QUORVEX_CAPTURE_DIR");
    std::vector<Picture> shown;
    // What the window shows, once everything handed to it is on view.
    stepped::RunDemo(step, 1, frames + 1, [&shown](const stepped::Shown& frame) {
        frame.surface->Finish();
        Picture picture;
        // An unreadable picture is left out, so callers check for frames + 1 pictures before
        // indexing.
        if (ReadWindowPixels(frame.surface->window(), frame.width, frame.height, picture))
            shown.push_back(std::move(picture));
        return true;
    });
    return shown;
}

}  // namespace e2e
