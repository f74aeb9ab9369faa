// The rasterizer service's interface over each driver, every call checked by the one front.
#pragma once
#include <string>

#include "host/w3d/driver.h"
#include "platform/warp3d.h"

// Over the software rasterizer; the same struct on every call. Drawing goes on behind the calls
// and uses every core (QUORVEX_RASTER_THREADS sets how many); W3D_WaitIdle, and FinishWritesTo
// for one bitmap, wait for it. The caller guarantees that every index names a vertex of the
// array it declared; positions, depths and weights may be anything.
Warp3DIFace* HostWarp3DInterface();

namespace host::w3d {
// How the software rasterizer draws: its instruction set tier and thread count ("avx2, 15 threads").
std::string SoftRasterizerDescription();
}  // namespace host::w3d

namespace host::w3d {

// Over OpenGL: the same operations and values, drawn by whatever OpenGL SDL offers on the
// display, or headless the EGL surfaceless platform (onDisplay: SDL's video runs on a display).
// Null with a one-line reason when no OpenGL context can be had; the first call decides for the
// process.
Warp3DIFace* GlWarp3DInterface(std::string* reason, bool onDisplay = false);
// The OpenGL renderer's name, and whether it is a software one (llvmpipe, softpipe or swrast);
// meaningful once GlWarp3DInterface has answered non-null.
const std::string& GlRenderer();
bool GlRendererIsSoftware();
// Whether OpenGL would start here, and as a software renderer, told without starting it in this
// process: tried in a child (quorvex-gl-probe), so that what a driver does to a process that
// starts it (an X error that ends it, a crash, a hang, memory held) happens there; cheap: where
// it could only be a software renderer, that is said without trying.
DriverProbe ProbeGl(bool onDisplay, bool cheap);

}  // namespace host::w3d
