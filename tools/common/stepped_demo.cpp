#include "tools/common/stepped_demo.h"

#include <sys/time.h>

#include "app/demo.h"
#include "host/display/display_host.h"
#include "host/display/screens.h"
#include "host/display/windows.h"
#include "host/w3d/bitmap_sync.h"

namespace stepped {

namespace {

// The run in progress; the demo's hooks are plain functions.
struct Run {
    int64_t numerator = 0, divisor = 1;
    int lastFrame = 0;
    int clockReads = 0;
    const std::function<bool(const Shown&)>* onShown = nullptr;
    bool stopped = false;  // the callback has had enough
} run;

void steppingClock(timeval* now) {
    // Two reads at start-up, then two a frame; the frame after the last one on the step starts
    // after the 30 seconds.
    int frame = run.clockReads < 2 ? 1 : run.clockReads / 2;
    ++run.clockReads;
    int64_t micro =
        1000000000LL * 1000000 + (frame > run.lastFrame ? 31000000 : (frame - 1) * run.numerator / run.divisor);
    now->tv_sec = time_t(micro / 1000000);
    now->tv_usec = suseconds_t(micro % 1000000);
}

void offer(const BitMap* bitmap, int x, int y, int width, int height, host::display::Surface* surface) {
    if (run.stopped) return;
    host::w3d::FinishWritesTo(bitmap);
    run.stopped = !(*run.onShown)({bitmap, x, y, width, height, surface});
    // The frame in progress is then followed by the demo's last.
    int frame = run.clockReads / 2 - 1;
    if (run.stopped && run.lastFrame > frame) run.lastFrame = frame;
}

decltype(GraphicsIFace::BltBitMapRastPort) realBlit;
decltype(IntuitionIFace::ChangeScreenBuffer) realChange;

// The window-mode blit, after the callback has seen what it puts on view.
void blitAndOffer(BitMap* source, int32_t sx, int32_t sy, RastPort* port, int32_t dx, int32_t dy, int32_t width,
                  int32_t height, uint8_t minterm) {
    host::display::HostWindow* window = host::display::FindWindowOfRastPort(port);
    realBlit(source, sx, sy, port, dx, dy, width, height, minterm);
    if (window != nullptr && window->surface) offer(source, sx, sy, width, height, window->surface.get());
}

// The screen-mode buffer change, after which the buffer's bitmap is what the screen shows.
uint32_t changeAndOffer(Screen* screen, ScreenBuffer* buffer) {
    const uint32_t changed = realChange(screen, buffer);
    host::display::HostScreen* host = host::display::FindScreen(screen);
    if (host != nullptr && host->surface && buffer != nullptr)
        offer(buffer->sb_BitMap, 0, 0, screen->Width, screen->Height, host->surface.get());
    return changed;
}

}  // namespace

void RunDemo(int64_t numerator, int64_t divisor, int frames, const std::function<bool(const Shown&)>& onShown) {
    run = Run{numerator, divisor, frames, 0, &onShown, false};
    void (*previousClock)(timeval*) = readClock;
    readClock = steppingClock;
    GraphicsIFace* graphics = HostGraphicsInterface();
    IntuitionIFace* intuition = HostIntuitionInterface();
    realBlit = graphics->BltBitMapRastPort;
    realChange = intuition->ChangeScreenBuffer;
    graphics->BltBitMapRastPort = blitAndOffer;
    intuition->ChangeScreenBuffer = changeAndOffer;
    QuorvexMain(0, nullptr);
    graphics->BltBitMapRastPort = realBlit;
    intuition->ChangeScreenBuffer = realChange;
    readClock = previousClock;
}

}  // namespace stepped
