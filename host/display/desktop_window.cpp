/*
 * Collects wheel steps and the latest dropped file path in an SDL event watch, and hands each to
 * the caller once, resetting it as it is taken. Title and refresh rate go through the SDL window
 * behind a window's RastPort, with a quiet fallback when there is none. Text is drawn by the
 * processor straight into a bitmap's pixels.
 */
#include "host/display/desktop_window.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "host/display/font.h"
#include "host/display/windows.h"
#include "host/w3d/bitmap_sync.h"

namespace host::display {

namespace {

// SDL may call the watch from whichever thread queues an event, hence the atomic here and the lock
// around the path.
std::atomic<int> wheelSteps{0};
std::mutex droppedLock;
std::string dropped;

// Runs for every event SDL queues; the host's input pump leaves wheel and drop events unread.
int watch(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
        int steps = event->wheel.y;
        // A flipped wheel reports the opposite sign, so -3 counts as 3.
        wheelSteps += event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps;
    }
    if (event->type == SDL_DROPFILE && event->drop.file) {
        std::lock_guard guard(droppedLock);
        // A second drop before the next take replaces the first path.
        dropped = event->drop.file;
    }
    return 1;
}

SDL_Window* sdlWindow(const Window* window) {
    if (!window) return nullptr;
    HostWindow* host = FindWindowOfRastPort(window->RPort);
    return host && host->surface ? host->surface->window() : nullptr;
}

}  // namespace

void WatchWindow() {
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_AddEventWatch(watch, nullptr);
}

void StopWatching() { SDL_DelEventWatch(watch, nullptr); }

int TakeWheelSteps() { return wheelSteps.exchange(0); }

std::string TakeDroppedFile() {
    std::lock_guard guard(droppedLock);
    return std::exchange(dropped, std::string());
}

void SetTitle(const Window* window, const std::string& title) {
    if (SDL_Window* sdl = sdlWindow(window)) SDL_SetWindowTitle(sdl, title.c_str());
}

int RefreshRate(const Window* window) {
    SDL_DisplayMode mode;
    SDL_Window* sdl = sdlWindow(window);
    // SDL gives a rate of 0 when it is unknown, which also falls back to 60.
    if (sdl && SDL_GetWindowDisplayMode(sdl, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

void WriteLine(BitMap* bitmap, const std::string& text) {
    constexpr int kScale = 2, kMargin = 4, kAdvance = (kGlyphWidth + 1) * kScale;
    const int width = std::min<int>(int(bitmap->Width), int(text.size()) * kAdvance + 2 * kMargin);
    const int height = std::min<int>(int(bitmap->Height), kGlyphHeight * kScale + 2 * kMargin);
    host::w3d::FinishWritesTo(bitmap);
    uint32_t* pixels = bitmap->Pixels;
    const size_t stride = bitmap->BytesPerRow / 4;
    // Darkens the strip to a quarter: 0xff becomes 0x3f per channel, the mask dropping bits
    // shifted in from the neighbouring channel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * stride + x] = (pixels[y * stride + x] >> 2 & 0x3f3f3f) | 0xff000000u;
    for (size_t c = 0; c < text.size(); ++c) {
        const char* glyph = GlyphOf(text[c]);
        // A character without a glyph still takes up its advance, leaving a gap.
        for (int gy = 0; glyph && gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (glyph[gy * kGlyphWidth + gx] != '#') continue;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        const int x = kMargin + int(c) * kAdvance + gx * kScale + dx, y = kMargin + gy * kScale + dy;
                        if (x < width && y < height) pixels[y * stride + x] = 0xffffffffu;
                    }
            }
    }
    // The rasterizer's record of what the bitmap holds no longer does.
    host::w3d::ForgetContentOf(bitmap);
}

}  // namespace host::display
