// X errors while OpenGL starts on SDL's display (a server without indirect GLX, a driver that
// will not load): noted as one line instead of ending the process, as Xlib's default handler
// (which SDL's own ends in) would. One guard at a time; X errors of other threads meanwhile
// are noted too.
#pragma once
#include <string>

struct SDL_Window;

namespace host::gl {

class XErrorGuard {
public:
    XErrorGuard();
    ~XErrorGuard();  // the handler before, again
    XErrorGuard(const XErrorGuard&) = delete;
    XErrorGuard& operator=(const XErrorGuard&) = delete;

    // SDL's X connection, as the window shows it, to be synced at the end; none off X.
    void Watch(SDL_Window* window);
    // Waits for the server's answers to everything sent so far: the first X error, as
    // "BadValue (...) in X_GLXCreateContext", or "".
    std::string Finish();

private:
    void* display_ = nullptr;
    int (*before_)(void*, void*) = nullptr;
};

}  // namespace host::gl
