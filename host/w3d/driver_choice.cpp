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

// In auto, OpenGL is not started where it could only be a software renderer; elsewhere it is
// first tried in a child, and started here only when it works there (and in auto, is not a
// software one), so that a failure costs nothing of this process.
void Choose(bool (*onDisplay)()) {
    const Asked asked = AskedDriver();
    if (asked != Asked::Soft) {
        // On a display, OpenGL is SDL's there, whose windows then show its frames directly.
        const bool display = onDisplay();
        const w3d::DriverProbe probe = w3d::ProbeGl(display, asked == Asked::Auto);
        if (!(probe.works && probe.software && asked == Asked::Auto)) {
            std::string reason = probe.reason;
            if (probe.works) {
                if (Warp3DIFace* gl = w3d::GlWarp3DInterface(&reason, display)) {
                    chosen = gl;
                    onGl = true;
                    return;
                }
            }
            std::fprintf(stderr, "quorvex: %s: %s; drawing with the software rasterizer\n",
                         asked == Asked::Gl ? "QUORVEX_RASTER=gl" : "OpenGL", reason.c_str());
        }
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

std::string RasterDriverSummary() {
    if (chosen == nullptr || onGl) return RasterDriverName();
    return RasterDriverName() + ", " + w3d::SoftRasterizerDescription();
}

}  // namespace host
