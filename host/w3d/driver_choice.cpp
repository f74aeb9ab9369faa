#include "host/w3d/driver_choice.h"

#include <cstdio>
#include <mutex>

#include "host/settings/settings.h"
#include "host/w3d/interfaces.h"

namespace host {

namespace {

enum class Asked { Soft, Gl, Auto };

Asked AskedDriver() {
    const std::optional<std::string> text = settings::Choice("QUORVEX_RASTER");
    if (text == "soft") return Asked::Soft;
    if (text == "gl") return Asked::Gl;
    return Asked::Auto;
}

Warp3DIFace* chosen = nullptr;
bool onGl = false;

void Choose(bool (*onDisplay)()) {
    const Asked asked = AskedDriver();
    if (asked != Asked::Soft) {
        // On a display, OpenGL is SDL's there, whose windows then show its frames directly.
        std::string reason;
        Warp3DIFace* gl = w3d::GlWarp3DInterface(&reason, onDisplay());
        if (gl != nullptr && (asked == Asked::Gl || !w3d::GlRendererIsSoftware())) {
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

Warp3DIFace* ChosenWarp3DInterface(bool (*onDisplay)()) {
    static std::once_flag once;
    std::call_once(once, Choose, onDisplay);
    return chosen;
}

bool RasterDriverIsGl() { return onGl; }

std::string RasterDriverName() {
    if (chosen == nullptr) return "none";
    return onGl ? "gl (" + w3d::GlRenderer() + ")" : "soft";
}

}  // namespace host
