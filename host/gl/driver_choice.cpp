/*
 * Decides once per process which Warp3D implementation serves, and names it. ChosenWarp3DInterface
 * runs Choose under a once flag; Choose reads the environment, tries OpenGL unless the software
 * rasterizer was asked for, and records the result in chosen and onGl. The naming functions read
 * those two and never trigger the choice.
 */
#include "host/gl/driver_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/display/video.h"
#include "host/gl/warp3d_gl.h"
#include "host/raster/warp3d_host.h"

namespace host {

namespace {

enum class Asked { Soft, Gl, Auto };

// An unset, empty or unknown value counts as auto; the unknown one also gets a warning line.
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

void Choose() {
    const Asked asked = AskedDriver();
    if (asked != Asked::Soft) {
        // On a display, OpenGL is SDL's there, whose windows then show its frames directly.
        const display::Video* video = display::Video::Get();
        std::string reason;
        Warp3DIFace* gl = host::gl::GlWarp3DInterface(&reason, video != nullptr && !video->headless());
        // Asked for by name, a software OpenGL renderer is accepted; under auto it is passed over
        // without a message.
        if (gl != nullptr && (asked == Asked::Gl || !host::gl::GlRendererIsSoftware())) {
            chosen = gl;
            onGl = true;
            return;
        }
        if (asked == Asked::Gl)
            std::fprintf(stderr, "quorvex: QUORVEX_RASTER=gl: %s; drawing with the software rasterizer\n",
                         reason.c_str());
    }
    chosen = HostWarp3DInterface();
}

}  // namespace

Warp3DIFace* ChosenWarp3DInterface() {
    static std::once_flag once;
    std::call_once(once, Choose);
    return chosen;
}

// The lambda puts the choice off until the library's interface is asked for.
const LibraryEntry kChosenWarp3DLibrary = {"Warp3D.library", 53, [] { return &ChosenWarp3DInterface()->base; }};

bool RasterDriverIsGl() { return onGl; }

std::string RasterDriverName() {
    if (chosen == nullptr) return "none";
    return onGl ? "gl (" + host::gl::GlRenderer() + ")" : "soft";
}

std::string RasterDriverSummary() {
    if (chosen == nullptr || onGl) return RasterDriverName();
    return RasterDriverName() + ", " + SoftRasterizerDescription();
}

}  // namespace host
