/*
 * Keeps the list of screens and makes, finds and closes them. One of our own pairs a Screen with a
 * fullscreen surface and a bitmap, while the desktop screen is a single entry with neither, made
 * when first locked. Callers hold pointers to the embedded Screen, and FindScreen gets from such a
 * pointer back to the host record by comparing addresses.
 */
#include "host/display/screens.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/display/bitmaps.h"
#include "host/display/mode_ids.h"
#include "host/display/video.h"
#include "host/exec/tag_list.h"

namespace host::display {

namespace {

// Records are held by pointer, so the address of a Screen stays valid while the vector grows or
// loses other entries.
std::vector<std::unique_ptr<HostScreen>>& Screens() {
    static std::vector<std::unique_ptr<HostScreen>> screens;
    return screens;
}

// Screen sides are 16-bit: 40000 becomes 32767, and 0 or less becomes 1.
int16_t Side(int value) { return static_cast<int16_t>(std::clamp(value, 1, int(INT16_MAX))); }

// A fullscreen window in the display mode closest to the screen's size.
std::unique_ptr<Surface> FullscreenSurface(const std::string& title, int width, int height, bool headless) {
    SurfaceOptions options{title, width, height, 0, !headless};
    if (headless) return Surface::Create(options);
    // Hidden until the display mode is set, so the window is not seen at its plain size first.
    options.windowFlags = SDL_WINDOW_HIDDEN;
    auto surface = Surface::Create(options);
    if (!surface) return nullptr;
    // A format and refresh rate of 0 make SDL use the desktop's, so only the size is asked for.
    SDL_DisplayMode wanted{0, width, height, 0, nullptr};
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr) SDL_SetWindowDisplayMode(surface->window(), &closest);
    SDL_ShowWindow(surface->window());
    // A failure is only reported, and the screen carries on in an ordinary window.
    if (SDL_SetWindowFullscreen(surface->window(), SDL_WINDOW_FULLSCREEN) != 0) {
        std::fprintf(stderr, "quorvex: can't go fullscreen: %s\n", SDL_GetError());
    }
    return surface;
}

}  // namespace

HostScreen* FindScreen(const Screen* screen) {
    for (auto& candidate : Screens()) {
        if (&candidate->screen == screen) return candidate.get();
    }
    return nullptr;
}

Screen* OpenScreenTags(const NewScreen*, const TagItem* tags) {
    Video* video = Video::Get();
    if (video == nullptr) return nullptr;
    int width = 0, height = 0, depth = 0;
    std::optional<Mode> mode;
    std::string title;
    for (const TagItem& tag : TagList(tags)) {
        switch (tag.ti_Tag) {
            case SA_Width: width = int(tag.ti_Data); break;
            case SA_Height: height = int(tag.ti_Data); break;
            case SA_Depth: depth = int(tag.ti_Data); break;
            case SA_DisplayID: mode = ModeOfId(uint32_t(tag.ti_Data)); break;
            case SA_Title: title = tag.ti_Data ? reinterpret_cast<const char*>(tag.ti_Data) : ""; break;
            default: break;
        }
    }
    // A display ID that gives a mode is required; the mode then fills in each value that is
    // missing or not positive. With a 1024x768 mode and only a width of 800 given, the screen is
    // 800x768.
    if (!mode) return nullptr;
    if (width <= 0) width = mode->width;
    if (height <= 0) height = mode->height;
    if (depth <= 0) depth = mode->depth;
    auto screen = std::make_unique<HostScreen>();
    screen->title = title;
    screen->surface = FullscreenSurface(title, width, height, video->headless());
    if (!screen->surface) return nullptr;
    BitMap* own = AllocBitMap(uint32_t(width), uint32_t(height), uint32_t(depth), BMF_DISPLAYABLE, nullptr);
    // Returning here destroys the record, and its surface closes the window again.
    if (own == nullptr) return nullptr;
    screen->screen.Width = Side(width);
    screen->screen.Height = Side(height);
    screen->screen.RastPort.BitMap = own;
    // Points into the record's own title, which lives as long as the Screen does.
    screen->screen.Title = screen->title.c_str();
    Screens().push_back(std::move(screen));
    video->DisplayOpened();
    return &Screens().back()->screen;
}

void CloseScreen(Screen* screen) {
    HostScreen* host = FindScreen(screen);
    if (host == nullptr || host->desktop) return;  // the desktop screen is never closed
    // The presenting thread may still be reading the bitmap, so it has to finish before the bitmap
    // is freed. Erasing the record afterwards joins that thread and closes the window.
    host->surface->Finish();
    FreeBitMap(host->screen.RastPort.BitMap);
    auto& screens = Screens();
    screens.erase(std::find_if(screens.begin(), screens.end(), [&](auto& s) { return s.get() == host; }));
}

Screen* LockPubScreen(const char* name) {
    if (name != nullptr && strcasecmp(name, "Workbench") != 0) return nullptr;
    Video* video = Video::Get();
    if (video == nullptr) return nullptr;
    // Made once and then reused, so repeated locks give the same pointer.
    for (auto& screen : Screens()) {
        if (screen->desktop) return &screen->screen;
    }
    auto desktop = std::make_unique<HostScreen>();
    desktop->desktop = true;
    desktop->title = "Workbench";
    desktop->screen.Width = Side(video->desktop().width);
    desktop->screen.Height = Side(video->desktop().height);
    desktop->screen.Title = desktop->title.c_str();
    Screens().push_back(std::move(desktop));
    return &Screens().back()->screen;
}

void UnlockPubScreen(const char*, Screen*) {}

}  // namespace host::display
