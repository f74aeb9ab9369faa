// OpenGL tried in a child process before the program starts it in its own: what a driver may do
// to a process that starts it (an X error that ends it, a crash, a hang, a renderer loaded only
// to be refused, tens of MB of it held to the end) happens to the child.
#pragma once
#include <string>

namespace host::gl {

struct GlProbe {
    bool works = false;     // a context as the driver needs it was made current
    bool software = false;  // its renderer is a software one
    std::string renderer;
    std::string reason;  // why not, in one line, when it does not work
};

// The child opens OpenGL as the driver would (on SDL's video driver videoDriver when onDisplay,
// else on EGL) and says what it got; an end without an answer, or none within boundSeconds,
// is the reason. program is quorvex-gl-probe beside this process's executable by default.
GlProbe ProbeGl(bool onDisplay, const std::string& videoDriver, const std::string& program = "", int boundSeconds = 60);

// The child's side: quorvex-gl-probe display VIDEO_DRIVER, or quorvex-gl-probe headless.
int GlProbeMain(int argc, char** argv);

}  // namespace host::gl
