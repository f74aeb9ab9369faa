/*
 * Catches the first X error raised while a guard exists and words it as one line. The constructor
 * replaces Xlib's process-wide handler with Note, which stores the error in the shared noted.
 * Watch supplies the connection that Finish syncs before reading noted, and the destructor puts
 * the former handler back.
 */
#include "host/gl/x_error_guard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace host::gl {

namespace {

struct Noted {
    bool any = false;
    unsigned char error = 0, major = 0, minor = 0;
    Display* display = nullptr;
};
Noted noted;

// Only copies fields: Xlib forbids requests on the display inside an error handler, so the names
// are looked up later, in Finish.
int Note(Display* display, XErrorEvent* event) {
    if (!noted.any) noted = {true, event->error_code, event->request_code, event->minor_code, display};
    return 0;
}

// The request's name as Xlib's own messages give it ("X_GLXCreateContext"), through the
// extension that owns its major code.
std::string RequestName(Display* display, int major, int minor) {
    char text[128] = "";
    char key[128];
    // Core requests have fixed codes below 128; the server assigns extension codes at run time, so
    // those need a search. GLX minor 3 gives the key GLX.3, or the text "GLX request 3" when the
    // database lacks it.
    if (major < 128) {
        std::snprintf(key, sizeof key, "%d", major);
        XGetErrorDatabaseText(display, "XRequest", key, "", text, sizeof text);
    } else {
        int count = 0;
        char** names = XListExtensions(display, &count);
        for (int i = 0; i < count && text[0] == '\0'; ++i) {
            int code = 0, event = 0, error = 0;
            if (XQueryExtension(display, names[i], &code, &event, &error) && code == major) {
                std::snprintf(key, sizeof key, "%s.%d", names[i], minor);
                XGetErrorDatabaseText(display, "XRequest", key, "", text, sizeof text);
                if (text[0] == '\0') std::snprintf(text, sizeof text, "%s request %d", names[i], minor);
            }
        }
        if (names != nullptr) XFreeExtensionList(names);
    }
    if (text[0] == '\0') std::snprintf(text, sizeof text, "request %d.%d", major, minor);
    return text;
}

}  // namespace

XErrorGuard::XErrorGuard() {
    // Cleared before Note is installed, so an earlier guard's error is not reported again.
    noted = {};
    before_ = reinterpret_cast<int (*)(void*, void*)>(XSetErrorHandler(Note));
}

XErrorGuard::~XErrorGuard() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(before_)); }

void XErrorGuard::Watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        display_ = info.info.x11.display;
}

std::string XErrorGuard::Finish() {
    // X errors arrive asynchronously; False keeps the queued events for SDL.
    if (display_ != nullptr) XSync(static_cast<Display*>(display_), False);
    if (!noted.any) return "";
    Display* display = noted.display;
    char text[128] = "";
    XGetErrorText(display, noted.error, text, sizeof text);
    return std::string(text) + " in " + RequestName(display, noted.major, noted.minor);
}

}  // namespace host::gl
