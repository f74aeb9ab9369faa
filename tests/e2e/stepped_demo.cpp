#include "tests/e2e/stepped_demo.h"

#include <sys/time.h>

#include <cstdlib>

#include "app/demo.h"
#include "host/display/display_host.h"
#include "host/display/screens.h"
#include "host/display/windows.h"
#include "tests/e2e/window_pixels.h"

namespace e2e {

namespace {

int64_t clockStep = 0;
int lastFrame = 0;
std::vector<Picture> shown;

int clockReads = 0;
void steppingClock(timeval* now) {
    // Two reads at start-up, then two a frame; the frame after the last one looked at starts
    // after the 30 seconds.
    int frame = clockReads < 2 ? 1 : clockReads / 2;
    ++clockReads;
    int64_t micro = 1000000000LL * 1000000 + (frame > lastFrame + 1 ? 31000000 : (frame - 1) * clockStep);
    now->tv_sec = time_t(micro / 1000000);
    now->tv_usec = suseconds_t(micro % 1000000);
}

// What the window shows, once everything handed to it is on view.
void look(host::display::Surface& surface, int width, int height) {
    surface.Finish();
    Picture picture;
    if (ReadWindowPixels(surface.window(), width, height, picture)) shown.push_back(std::move(picture));
}

decltype(GraphicsIFace::BltBitMapRastPort) realBlit;
decltype(IntuitionIFace::ChangeScreenBuffer) realChange;

// The window-mode blit, then a copy of what the window shows.
void blitAndLook(BitMap* source, int32_t sx, int32_t sy, RastPort* port, int32_t dx, int32_t dy, int32_t width,
                 int32_t height, uint8_t minterm) {
    realBlit(source, sx, sy, port, dx, dy, width, height, minterm);
    host::display::HostWindow* window = host::display::FindWindowOfRastPort(port);
    if (window != nullptr && window->surface) look(*window->surface, width, height);
}

// The screen-mode buffer change, then a copy of what the screen shows.
uint32_t changeAndLook(Screen* screen, ScreenBuffer* buffer) {
    const uint32_t changed = realChange(screen, buffer);
    host::display::HostScreen* host = host::display::FindScreen(screen);
    if (host != nullptr && host->surface) look(*host->surface, screen->Width, screen->Height);
    return changed;
}

}  // namespace

std::vector<Picture> RunSteppedDemo(int64_t step, int frames, Where where) {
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
    clockStep = step;
    lastFrame = frames;
    readClock = steppingClock;
    GraphicsIFace* graphics = HostGraphicsInterface();
    IntuitionIFace* intuition = HostIntuitionInterface();
    realBlit = graphics->BltBitMapRastPort;
    realChange = intuition->ChangeScreenBuffer;
    graphics->BltBitMapRastPort = blitAndLook;
    intuition->ChangeScreenBuffer = changeAndLook;
    QuorvexMain(0, nullptr);
    graphics->BltBitMapRastPort = realBlit;
    intuition->ChangeScreenBuffer = realChange;
    return std::move(shown);
}

}  // namespace e2e
