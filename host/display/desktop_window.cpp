#include "host/display/desktop_window.h"

#include <SDL.h>

#include <atomic>

#include "host/display/windows.h"

namespace host::display {

namespace {

std::atomic<int> wheelSteps{0};

// Runs for every event SDL queues; the host's input pump leaves wheel events unread.
int countWheel(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEWHEEL) {
        int steps = event->wheel.y;
        wheelSteps += event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps;
    }
    return 1;
}

}  // namespace

void WatchWheel() { SDL_AddEventWatch(countWheel, nullptr); }

void StopWheel() { SDL_DelEventWatch(countWheel, nullptr); }

int TakeWheelSteps() { return wheelSteps.exchange(0); }

void SetTitle(const Window* window, const std::string& title) {
    if (!window) return;
    HostWindow* host = FindWindowOfRastPort(window->RPort);
    if (host && host->surface) SDL_SetWindowTitle(host->surface->window(), title.c_str());
}

}  // namespace host::display
