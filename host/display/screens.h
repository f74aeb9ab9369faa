// Screens: our own, in a display mode on a surface of its own, and the desktop public screen.
#pragma once
#include <memory>
#include <string>

#include "host/display/surface.h"
#include "platform/intuition.h"

namespace host::display {

struct HostScreen {
    Screen screen{};
    std::unique_ptr<Surface> surface;  // null for the desktop screen, which shows nothing itself
    bool desktop = false;
    std::string title;
};

// The host record of a screen this host made, or null.
HostScreen* FindScreen(const Screen* screen);

Screen* OpenScreenTags(const NewScreen* newScreen, const TagItem* tags);
void CloseScreen(Screen* screen);
Screen* LockPubScreen(const char* name);
void UnlockPubScreen(const char* name, Screen* screen);

}  // namespace host::display
