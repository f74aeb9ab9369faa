// The Intuition interface: screens, windows and screen buffers.
#include "host/display/display_host.h"
#include "host/display/screen_buffers.h"
#include "host/display/screens.h"
#include "host/display/windows.h"

IntuitionIFace* HostIntuitionInterface() {
    using namespace host::display;
    // Built on the first call. The entries are matched by position, so their order must follow the
    // members of IntuitionIFace; the leading braces value-initialise the first one.
    static IntuitionIFace face{{},
                               OpenScreenTags,
                               CloseScreen,
                               LockPubScreen,
                               UnlockPubScreen,
                               OpenWindowTags,
                               CloseWindow,
                               AllocScreenBuffer,
                               FreeScreenBuffer,
                               ChangeScreenBuffer};
    return &face;
}

// The lambda puts off building the interface until it is called, so the entry itself holds no
// pointer to it.
const host::LibraryEntry host::kIntuitionLibrary = {"intuition.library", 54,
                                                    [] { return &HostIntuitionInterface()->base; }};
