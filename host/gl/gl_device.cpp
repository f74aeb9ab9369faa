/*
 * Opens the process's one OpenGL context and keeps it for good. OpenGlDevice does this once,
 * through a hidden SDL window on a display or through surfaceless EGL otherwise. Both ways make a
 * context current and then hand their address lookup to Load, which fills the function table and
 * checks the extensions. A step that fails leaves a reason and ready false. The context is current
 * only on the thread that opened it, so drawing belongs on that thread.
 */
#include "host/gl/gl_device.h"

#include <dlfcn.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/gl/x_error_guard.h"

namespace host::gl {

namespace {

// The flag is atomic because OpenedGlDevice reads it without going through the once flag.
struct Opened {
    std::atomic<bool> ready = false;
    std::string reason;
    GlDevice device;
};

using GetProcAddress = void* (*)(const char*);

// Matches whole names only: looking for GL_EXT_texture in a list that holds GL_EXT_texture3D finds
// the text, sees '3' after 14 characters and searches on. A null list has no extensions.
bool HasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// Searches for a part of the string, since renderer names usually carry further details after the
// driver's name.
bool IsSoftware(const std::string& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

// Looks the entry points up and checks what the driver needs of the context made current.
void Load(Opened& opened, GetProcAddress getProc) {
    Gl& gl = opened.device.gl;
// For CreateShader this looks up glCreateShader and stores it in gl.CreateShader. The return
// leaves Load itself, so the first function not found ends the loading with ready still false.
#define QUORVEX_GL_LOAD(result, name, parameters)                                                  \
    gl.name = reinterpret_cast<result(*) parameters>(getProc("gl" #name));                         \
    if (gl.name == nullptr) {                                                                      \
        opened.reason = "OpenGL lacks gl" #name;                                                   \
        return;                                                                                    \
    }
    QUORVEX_GL_FUNCTIONS(QUORVEX_GL_LOAD)
#undef QUORVEX_GL_LOAD
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    opened.device.renderer = renderer != nullptr ? renderer : "an unnamed renderer";
    opened.device.software = IsSoftware(opened.device.renderer);
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    // Depths beyond the near plane are drawn, not clipped; the rest is OpenGL 3.0 or GLSL 1.20.
    if (!HasExtension(extensions, "GL_ARB_depth_clamp")) {
        opened.reason = opened.device.renderer + " lacks GL_ARB_depth_clamp";
        return;
    }
    opened.device.s3tc = HasExtension(extensions, "GL_EXT_texture_compression_s3tc");
    // Set last, when the table and the device's fields are filled.
    opened.ready = true;
}

void OpenEgl(Opened& opened) {
    // The library stays loaded, since the functions found through it are used for as long as the
    // driver draws.
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        opened.reason = "libEGL.so.1 cannot be loaded";
        return;
    }
    auto getProc = reinterpret_cast<GetProcAddress>(dlsym(library, "eglGetProcAddress"));
    if (getProc == nullptr) {
        opened.reason = "libEGL.so.1 has no eglGetProcAddress";
        return;
    }
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(getProc("eglInitialize"));
    auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(getProc("eglBindAPI"));
    auto chooseConfig = reinterpret_cast<PFNEGLCHOOSECONFIGPROC>(getProc("eglChooseConfig"));
    auto createContext = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(getProc("eglCreateContext"));
    auto makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(getProc("eglMakeCurrent"));
    if (!getDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent) {
        opened.reason = "EGL lacks the surfaceless platform entry points";
        return;
    }
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor)) {
        opened.reason = "the EGL surfaceless display cannot be opened";
        return;
    }
    // EGL creates contexts for the API bound on the thread, OpenGL ES by default, so this must
    // come before createContext.
    if (!bindApi(EGL_OPENGL_API)) {
        opened.reason = "EGL offers no desktop OpenGL";
        return;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint configs = 0;
    // Finding no configuration is not a failure. Without a surface type in the attributes EGL
    // looks for ones that can draw to windows, which a surfaceless display may not have; the
    // context is then asked for without one.
    if (!chooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = EGL_NO_CONFIG_KHR;
    // The driver uses client-side arrays and built-in attributes such as gl_Vertex, which the core
    // profile does not have.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = createContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // With no surface there is no default framebuffer to draw to; drawing needs a framebuffer
    // object.
    if (context == EGL_NO_CONTEXT || !makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        opened.reason = "no current OpenGL compatibility context without a surface";
        return;
    }
    Load(opened, getProc);
}

// An early return may leave a window behind; OpenSdl destroys whatever was made.
void OpenSdlGuarded(Opened& opened, XErrorGuard& guard) {
    // SDL reads the attributes when it creates the window, so they are set first.
    SetWindowAttributes();
    // Never shown: the context needs a window to be current with before the display's own.
    opened.device.home = SDL_CreateWindow("Quorvex OpenGL", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (opened.device.home == nullptr) {
        opened.reason = std::string("SDL gives no OpenGL window on the display: ") + SDL_GetError();
        return;
    }
    guard.Watch(opened.device.home);
    // SDL also makes the new context current, which Load needs for its string queries.
    opened.device.sdlContext = SDL_GL_CreateContext(opened.device.home);
    if (opened.device.sdlContext == nullptr) {
        opened.reason = std::string("SDL gives no OpenGL context on the display: ") + SDL_GetError();
        return;
    }
    Load(opened, [](const char* name) { return SDL_GL_GetProcAddress(name); });
}

void OpenSdl(Opened& opened) {
    XErrorGuard guard;
    OpenSdlGuarded(opened, guard);
    // A context the server refused may still look made until the errors come back.
    std::string error = guard.Finish();
    if (!error.empty()) {
        // Load may have succeeded already, so an X error takes ready back and replaces the reason.
        opened.ready = false;
        opened.reason = "X error " + error;
    }
    if (opened.ready) return;
    // The context goes before its window, and both pointers are then cleared so that the device
    // refers to nothing destroyed.
    if (opened.device.sdlContext != nullptr) SDL_GL_DeleteContext(opened.device.sdlContext);
    if (opened.device.home != nullptr) SDL_DestroyWindow(opened.device.home);
    opened.device.sdlContext = nullptr;
    opened.device.home = nullptr;
    guard.Finish();  // the teardown's own errors, of a context the server never had
}

Opened opened;
std::once_flag once;

}  // namespace

// The first call decides: later ones ignore onDisplay and get the same device or the same failure,
// with no second try. On success the reason is set to an empty string.
const GlDevice* OpenGlDevice(bool onDisplay, std::string* reason) {
    std::call_once(once, [onDisplay] { onDisplay ? OpenSdl(opened) : OpenEgl(opened); });
    if (reason != nullptr) *reason = opened.reason;
    return opened.ready ? &opened.device : nullptr;
}

// Never opens anything; null until an opening has succeeded.
const GlDevice* OpenedGlDevice() { return opened.ready ? &opened.device : nullptr; }

// Applies to windows and contexts created afterwards, so it must be called before
// SDL_CreateWindow.
void SetWindowAttributes() {
    // Colour only: depth lives in the framebuffer objects.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace host::gl
