// Windows: a sizeable one on the desktop with a surface of its own, or a full-size one on our
// own screen, sharing the screen's surface. Input reaches them as IntuiMessages.
#pragma once
#include <memory>
#include <vector>

#include "host/display/screens.h"
#include "host/display/surface.h"
#include "platform/intuition.h"

namespace host::display {

struct HostWindow {
    Window window{};
    RastPort rastPort{};
    HostScreen* screen = nullptr;      // the screen it is on
    std::unique_ptr<Surface> surface;  // desktop windows only
    MsgPort* replyPort = nullptr;      // replied IntuiMessages come back here to be freed
    std::vector<IntuiMessage*> sent;   // messages out or queued, freed when they come back
    uint32_t idcmp = 0;
    uint32_t flags = 0;
    int16_t minWidth = 1, minHeight = 1, maxWidth = INT16_MAX, maxHeight = INT16_MAX;
};

// Open windows, oldest first.
const std::vector<HostWindow*>& OpenWindows();
HostWindow* FindWindowOfRastPort(const RastPort* rastPort);

Window* OpenWindowTags(const NewWindow* newWindow, const TagItem* tags);
void CloseWindow(Window* window);

}  // namespace host::display
