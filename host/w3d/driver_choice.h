// Which rasterizer serves Warp3D.library: QUORVEX_RASTER=soft, gl or auto (the default: OpenGL
// when its renderer, SDL's on a display, EGL's headless, is not a software one, the software
// rasterizer otherwise). OpenGL that cannot start (asked for, or in auto where a GPU could
// serve) is said in one line on standard error, and the software rasterizer serves.
#pragma once
#include <string>

#include "platform/warp3d.h"

namespace host {

// Chosen on the first call, the same afterwards; onDisplay answers whether SDL's video runs on
// a display (then OpenGL is SDL's context there).
Warp3DIFace* ChosenWarp3DInterface(bool (*onDisplay)());
// Whether the OpenGL driver was chosen.
bool RasterDriverIsGl();
// "soft", or "gl (" + the OpenGL renderer + ")": for the summary at exit; "none" before the choice.
std::string RasterDriverName();
// The name, and for the software rasterizer how it draws: "soft, avx2, 15 threads".
std::string RasterDriverSummary();
// The name, and for the software rasterizer how it draws: "soft, avx2, 15 threads".
std::string RasterDriverSummary();

}  // namespace host
