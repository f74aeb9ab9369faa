/*
 * Brings up Mesa's software OpenGL without a window and hands out a table of loaded functions.
 * Open works in stages: load libEGL, open a surfaceless display, make a compatibility context
 * current, load the functions, then check the renderer and its extensions. The first stage that
 * fails ends it with a status and a reason. OpenLlvmpipe runs Open once and keeps the outcome, so
 * later calls get the same table, status and reason.
 */
#include "tests/support/llvmpipe/llvmpipe_gl.h"

#include <dlfcn.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace host::raster {

namespace {

struct Opened {
    GlStatus status = GlStatus::NoDisplay;
    std::string reason;
    Gl gl;
};

using GetProcAddress = void* (*)(const char*);

Opened Open() {
    Opened opened;
    // Mesa picks its software rasterizer from these; a caller's own choice stands.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    // The variables are set before this because Mesa reads them while choosing a driver. The
    // handle stays open, since the pointers kept in Gl lead into code it brought in.
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        opened.reason = "libEGL.so.1 cannot be loaded";
        return opened;
    }
    auto getProc = reinterpret_cast<GetProcAddress>(dlsym(library, "eglGetProcAddress"));
    if (getProc == nullptr) {
        opened.reason = "libEGL.so.1 has no eglGetProcAddress";
        return opened;
    }
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(getProc("eglInitialize"));
    auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(getProc("eglBindAPI"));
    auto chooseConfig = reinterpret_cast<PFNEGLCHOOSECONFIGPROC>(getProc("eglChooseConfig"));
    auto createContext = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(getProc("eglCreateContext"));
    auto makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(getProc("eglMakeCurrent"));
    if (!getDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent) {
        opened.reason = "EGL lacks the surfaceless platform entry points";
        return opened;
    }
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor)) {
        opened.reason = "the EGL surfaceless display cannot be opened";
        return opened;
    }
    // From here a display exists, so a failure now reports Unsuitable instead of NoDisplay; Ready
    // is set once the last check has passed.
    opened.status = GlStatus::Unsuitable;
    if (!bindApi(EGL_OPENGL_API)) {
        opened.reason = "EGL offers no desktop OpenGL";
        return opened;
    }
    // Drawing goes to framebuffer objects, so any configuration will do, or none at all.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint configs = 0;
    // The call can succeed with a count of 0, so both are checked; the context is then created
    // without a configuration.
    if (!chooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = EGL_NO_CONFIG_KHR;
    // The compatibility profile keeps the fixed-function calls and lets GL_EXTENSIONS be read as
    // one string below.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = createContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        opened.reason = "no current OpenGL compatibility context without a surface";
        return opened;
    }
    Gl& gl = opened.gl;
// Expands once per entry of the function list: for GetString it looks up glGetString, casts it to
// the entry's signature, and leaves Open on a null result.
#define QUORVEX_GL_LOAD(result, name, parameters)                                                  \
    gl.name = reinterpret_cast<result(*) parameters>(getProc("gl" #name));                         \
    if (gl.name == nullptr) {                                                                      \
        opened.reason = "OpenGL lacks gl" #name;                                                   \
        return opened;                                                                             \
    }
    QUORVEX_GL_FUNCTIONS(QUORVEX_GL_LOAD)
#undef QUORVEX_GL_LOAD
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    // The variables set above are a request that the caller's environment can override, so the
    // renderer's name decides.
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr) {
        opened.reason = std::string("the OpenGL renderer is not llvmpipe: ") + (renderer ? renderer : "none");
        return opened;
    }
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    // A non-null function pointer does not prove support, so the extensions are looked up by name.
    for (const char* needed : {"GL_ARB_texture_env_combine", "GL_ARB_texture_env_dot3", "GL_EXT_secondary_color",
                               "GL_EXT_texture_compression_s3tc", "GL_ARB_depth_clamp"}) {
        if (extensions == nullptr || std::strstr(extensions, needed) == nullptr) {
            opened.reason = std::string("llvmpipe lacks ") + needed;
            return opened;
        }
    }
    opened.status = GlStatus::Ready;
    return opened;
}

}  // namespace

// A failed attempt is kept too and is not retried. The context is current on the thread that made
// the first call, so the functions have to be used there. Both out parameters may be null.
GlStatus OpenLlvmpipe(const Gl** gl, std::string* reason) {
    static std::once_flag once;
    static Opened opened;
    std::call_once(once, [] { opened = Open(); });
    if (gl != nullptr) *gl = &opened.gl;
    if (reason != nullptr) *reason = opened.reason;
    return opened.status;
}

}  // namespace host::raster
