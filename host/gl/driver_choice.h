// Which rasterizer serves Warp3D.library: QUORVEX_RASTER=soft, gl or auto (the default: OpenGL
// when its renderer, SDL's on a display, EGL's headless, is not a software one, the software
// rasterizer otherwise). A driver asked for that cannot start is said in one line on standard
// error, and the other one serves.
#pragma once
#include <string>

#include "host/exec/registry.h"
#include "platform/warp3d.h"

namespace host {

// Chosen on the first call, the same afterwards.
Warp3DIFace* ChosenWarp3DInterface();
// Whether the OpenGL driver was chosen.
bool RasterDriverIsGl();
// "soft", or "gl (" + the OpenGL renderer + ")": for the summary at exit; "none" before the choice.
std::string RasterDriverName();
// The name, and for the software rasterizer how it draws: "soft, avx2, 15 threads".
std::string RasterDriverSummary();

// Warp3D.library as the exec registry lists it: the chosen driver's interface.
extern const LibraryEntry kChosenWarp3DLibrary;

}  // namespace host
