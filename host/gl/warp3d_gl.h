// The rasterizer interface over OpenGL: the same operations and values as the software
// rasterizer, drawn by whatever OpenGL SDL offers on the display, or headless the EGL
// surfaceless platform. Drawing goes to a framebuffer object of the context's bitmap size, one
// for each bitmap drawn into; a bitmap gets the pixels when someone reads it (FinishWritesTo),
// on W3D_WaitIdle and when the context goes, and a bitmap written by someone else
// (ForgetContentOf) is taken up again before it is drawn over. OpenGL is called from a thread
// of the driver's own; calls may come from any thread, one at a time.
#pragma once
#include <string>

#include "platform/warp3d.h"

namespace host::gl {

// The interface, or null with a one-line reason when no OpenGL context can be had: on SDL's
// video display when onDisplay, else on EGL. The first call decides for the process.
Warp3DIFace* GlWarp3DInterface(std::string* reason, bool onDisplay = false);
// The OpenGL renderer's name, and whether it is a software one (llvmpipe, softpipe, swrast);
// meaningful once GlWarp3DInterface has answered non-null.
const std::string& GlRenderer();
bool GlRendererIsSoftware();

}  // namespace host::gl
