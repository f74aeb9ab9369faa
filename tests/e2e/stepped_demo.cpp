#include "tests/e2e/stepped_demo.h"

#include <SDL2/SDL.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>

#include "app/demo.h"
#include "host/display/display_host.h"
#include "host/display/windows.h"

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

decltype(GraphicsIFace::BltBitMapRastPort) realBlit;

// The window-mode blit, then a copy of what the window shows.
void blitAndLook(BitMap* source, int32_t sx, int32_t sy, RastPort* port, int32_t dx, int32_t dy, int32_t width,
                 int32_t height, uint8_t minterm) {
    realBlit(source, sx, sy, port, dx, dy, width, height, minterm);
    host::display::HostWindow* window = host::display::FindWindowOfRastPort(port);
    if (window == nullptr || !window->surface) return;
    window->surface->Finish();
    SDL_Surface* framebuffer = SDL_GetWindowSurface(window->surface->window());
    if (framebuffer == nullptr || framebuffer->format->BytesPerPixel != 4) return;
    Picture picture;
    picture.width = std::min(width, framebuffer->w);
    picture.height = std::min(height, framebuffer->h);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(framebuffer->pixels) +
                                                            size_t(y) * framebuffer->pitch);
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    shown.push_back(std::move(picture));
}

}  // namespace

std::vector<Picture> RunSteppedDemo(int64_t step, int frames) {
    setenv("QUORVEX_VIDEO_DRIVER", "offscreen", 1);
    setenv("QUORVEX_MODE", "cancel", 1);
    setenv("QUORVEX_DESKTOP", "960x540", 1);  // a 640 x 360 window
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("QUORVEX_CAPTURE_DIR");
    clockStep = step;
    lastFrame = frames;
    readClock = steppingClock;
    GraphicsIFace* graphics = HostGraphicsInterface();
    realBlit = graphics->BltBitMapRastPort;
    graphics->BltBitMapRastPort = blitAndLook;
    QuorvexMain(0, nullptr);
    graphics->BltBitMapRastPort = realBlit;
    return std::move(shown);
}

}  // namespace e2e
