/*
 * Opens and closes windows described by tag lists and keeps the open ones in a list. A window on
 * one of our own screens draws into that screen's bitmap, while a desktop window gets a surface of
 * its own. A window joins the list only when it is fully set up, so a failure before that just
 * releases the record. Once a quit has been requested, new desktop windows start hidden and each
 * new window is passed to PostEscape.
 */
#include "host/display/windows.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "host/display/input.h"
#include "host/display/video.h"
#include "host/exec/ports.h"
#include "host/exec/tag_list.h"

namespace host::display {

namespace {

// Desktop windows carry the program's name: the engine's tags give none, and window managers
// and tools find a window by it.
constexpr const char* kDesktopWindowTitle = "Quorvex";

// Holds plain pointers: OpenWindowTags makes the records, and CloseWindow takes them off and
// deletes them.
std::vector<HostWindow*>& Windows() {
    static std::vector<HostWindow*> windows;
    return windows;
}

// The defaults stand for absent tags: a size of 0 means not given, and the limits start at their
// widest.
struct WindowTags {
    int width = 0, height = 0, innerWidth = 0, innerHeight = 0;
    int minWidth = 1, minHeight = 1, maxWidth = INT16_MAX, maxHeight = INT16_MAX;
    Screen* customScreen = nullptr;
    bool borderless = false, sizeGadget = false, activate = false;
    uint32_t idcmp = 0, flags = 0;
};

WindowTags ReadTags(const TagItem* tags) {
    WindowTags t;
    for (const TagItem& tag : TagList(tags)) {
        // Capped before it is narrowed to int, so 100000 becomes 32767 instead of wrapping later
        // in a 16-bit field. Pointers, switches and flag bits are read from ti_Data itself, as the
        // cap would change them.
        int value = int(std::min<uintptr_t>(tag.ti_Data, INT16_MAX));
        switch (tag.ti_Tag) {
            case WA_Width: t.width = value; break;
            case WA_Height: t.height = value; break;
            case WA_InnerWidth: t.innerWidth = value; break;
            case WA_InnerHeight: t.innerHeight = value; break;
            case WA_MinWidth: t.minWidth = value; break;
            case WA_MinHeight: t.minHeight = value; break;
            case WA_MaxWidth: t.maxWidth = value; break;
            case WA_MaxHeight: t.maxHeight = value; break;
            case WA_CustomScreen: t.customScreen = reinterpret_cast<Screen*>(tag.ti_Data); break;
            case WA_Borderless: t.borderless = tag.ti_Data != 0; break;
            case WA_SizeGadget: t.sizeGadget = tag.ti_Data != 0; break;
            case WA_Activate: t.activate = tag.ti_Data != 0; break;
            case WA_IDCMP: t.idcmp = uint32_t(tag.ti_Data); break;
            case WA_Flags: t.flags = uint32_t(tag.ti_Data); break;
            default: break;
        }
    }
    return t;
}

// Raising high to at least low keeps std::clamp's precondition. The low bound wins: a value of 50
// with bounds 100 and 80 gives 100.
int16_t Clamp(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, std::max(low, high))); }

// Also takes half-built windows, where a port that could not be made is still null. Messages are
// discarded while the ports still exist.
void Release(HostWindow* window) {
    DiscardMessages(*window);
    host::DeleteMsgPort(window->window.UserPort);
    host::DeleteMsgPort(window->replyPort);
    delete window;
}

}  // namespace

const std::vector<HostWindow*>& OpenWindows() { return Windows(); }

// Compares addresses, so only the RastPort inside the window's record is found, not a copy of it.
HostWindow* FindWindowOfRastPort(const RastPort* rastPort) {
    for (HostWindow* window : Windows()) {
        if (&window->rastPort == rastPort) return window;
    }
    return nullptr;
}

Window* OpenWindowTags(const NewWindow*, const TagItem* tags) {
    if (Video::Get() == nullptr) return nullptr;
    WindowTags t = ReadTags(tags);
    auto* window = new HostWindow;
    window->idcmp = t.idcmp;
    window->flags = t.flags;
    window->window.UserPort = host::CreateMsgPort();
    window->replyPort = host::CreateMsgPort();
    if (window->window.UserPort == nullptr || window->replyPort == nullptr) {
        Release(window);
        return nullptr;
    }
    window->window.RPort = &window->rastPort;
    if (t.customScreen != nullptr) {
        window->screen = FindScreen(t.customScreen);
        // Only a screen of our own will do here; an unknown pointer or the desktop screen is
        // refused.
        if (window->screen == nullptr || window->screen->desktop) {
            Release(window);
            return nullptr;
        }
        // On our own screen the window covers it and draws into the screen's bitmap.
        const Screen& screen = window->screen->screen;
        // A missing size means the full screen, and a larger one is cut to it: 800 on a screen 640
        // wide gives 640. The inner sizes and the limits are not used in this branch.
        window->window.GZZWidth = Clamp(t.width ? t.width : screen.Width, 1, screen.Width);
        window->window.GZZHeight = Clamp(t.height ? t.height : screen.Height, 1, screen.Height);
        // The bitmap still belongs to the screen and is freed by CloseScreen, so drawing through
        // this window must have ended by then.
        window->rastPort.BitMap = screen.RastPort.BitMap;
    } else {
        window->screen = FindScreen(LockPubScreen(nullptr));
        window->minWidth = Clamp(t.minWidth, 1, INT16_MAX);
        window->minHeight = Clamp(t.minHeight, 1, INT16_MAX);
        // The maximum is never below the minimum: a minimum of 400 and a maximum of 300 fix the
        // width at 400.
        window->maxWidth = Clamp(t.maxWidth, window->minWidth, INT16_MAX);
        window->maxHeight = Clamp(t.maxHeight, window->minHeight, INT16_MAX);
        // The inner size wins because SDL sizes a window without its frame. With neither given,
        // the 0 is raised to the minimum.
        int width = t.innerWidth ? t.innerWidth : t.width;
        int height = t.innerHeight ? t.innerHeight : t.height;
        window->window.GZZWidth = Clamp(width, window->minWidth, window->maxWidth);
        window->window.GZZHeight = Clamp(height, window->minHeight, window->maxHeight);
        uint32_t flags = (t.sizeGadget ? SDL_WINDOW_RESIZABLE : 0) | (t.borderless ? SDL_WINDOW_BORDERLESS : 0) |
                         (QuitRequested() ? SDL_WINDOW_HIDDEN : 0);  // about to close: not worth showing
        window->surface = Surface::Create(
            {kDesktopWindowTitle, window->window.GZZWidth, window->window.GZZHeight, flags, false});
        if (window->screen == nullptr || !window->surface) {
            Release(window);
            return nullptr;
        }
        // Needed only for desktop windows, since OpenScreenTags has already restarted the timing
        // for a screen of our own.
        if (Video* video = Video::Get()) video->DisplayOpened();
        SDL_SetWindowMinimumSize(window->surface->window(), window->minWidth, window->minHeight);
        SDL_SetWindowMaximumSize(window->surface->window(), window->maxWidth, window->maxHeight);
        if (t.activate && !QuitRequested()) SDL_RaiseWindow(window->surface->window());
    }
    window->window.WScreen = &window->screen->screen;
    Windows().push_back(window);
    // Comes last, when the ports, the size and the screen are all set.
    if (QuitRequested()) PostEscape(*window);
    return &window->window;
}

void CloseWindow(Window* window) {
    auto& windows = Windows();
    auto found = std::find_if(windows.begin(), windows.end(), [&](HostWindow* w) { return &w->window == window; });
    // A null, unknown or already closed window is ignored; the pointer is only compared, not
    // followed.
    if (found == windows.end()) return;
    HostWindow* host = *found;
    // Taken off the list before it is deleted, so that OpenWindows does not expose a dead pointer.
    windows.erase(found);
    Release(host);
}

}  // namespace host::display
