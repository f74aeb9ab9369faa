#include "host/gl/driver_choice.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/display/video.h"
#include "host/gl/gl_probe.h"
#include "host/gl/software_only.h"
#include "host/gl/warp3d_gl.h"
#include "host/raster/warp3d_host.h"

namespace host {

namespace {

enum class Asked { Soft, Gl, Auto };

Asked AskedDriver() {
    const char* text = std::getenv("QUORVEX_RASTER");
    if (text == nullptr || *text == '\0' || std::strcmp(text, "auto") == 0) return Asked::Auto;
    if (std::strcmp(text, "soft") == 0) return Asked::Soft;
    if (std::strcmp(text, "gl") == 0) return Asked::Gl;
    std::fprintf(stderr, "quorvex: ignoring QUORVEX_RASTER=\"%s\" (soft, gl or auto)\n", text);
    return Asked::Auto;
}

Warp3DIFace* chosen = nullptr;
bool onGl = false;

// In auto, OpenGL is not started where it could only be a software renderer; elsewhere it is
// first tried in a child, and started here only when it works there (and in auto, is not a
// software one), so that a failure costs nothing of this process.
void Choose() {
    const Asked asked = AskedDriver();
    chosen = HostWarp3DInterface();
    if (asked == Asked::Soft) return;
    // On a display, OpenGL is SDL's there, whose windows then show its frames directly.
    const display::Video* video = display::Video::Get();
    const bool onDisplay = video != nullptr && !video->headless();
    const char* videoDriver = onDisplay ? SDL_GetCurrentVideoDriver() : nullptr;
    if (asked == Asked::Auto && host::gl::OpenGlIsSoftwareOnly(onDisplay, videoDriver)) return;
    const host::gl::GlProbe probe = host::gl::ProbeGl(onDisplay, videoDriver != nullptr ? videoDriver : "");
    if (probe.works && probe.software && asked == Asked::Auto) return;
    std::string reason = probe.reason;
    if (probe.works) {
        if (Warp3DIFace* gl = host::gl::GlWarp3DInterface(&reason, onDisplay)) {
            chosen = gl;
            onGl = true;
            return;
        }
    }
    std::fprintf(stderr, "quorvex: %s: %s; drawing with the software rasterizer\n",
                 asked == Asked::Gl ? "QUORVEX_RASTER=gl" : "OpenGL", reason.c_str());
}

}  // namespace

Warp3DIFace* ChosenWarp3DInterface() {
    static std::once_flag once;
    std::call_once(once, Choose);
    return chosen;
}

const LibraryEntry kChosenWarp3DLibrary = {"Warp3D.library", 53, [] { return &ChosenWarp3DInterface()->base; }};

bool RasterDriverIsGl() { return onGl; }

std::string RasterDriverName() {
    if (chosen == nullptr) return "none";
    return onGl ? "gl (" + host::gl::GlRenderer() + ")" : "soft";
}

}  // namespace host
