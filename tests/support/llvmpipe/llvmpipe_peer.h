// The same rasterizer interface carried out by Mesa's llvmpipe through OpenGL's fixed function
// (texture_env_combine with DOT3, secondary colour, S3TC), to compare images and speed with.
// Drawing goes to an off-screen framebuffer of the context's bitmap size; W3D_WaitIdle waits for
// it, and LlvmpipeCopyToBitMap copies it into the draw region's bitmap.
#pragma once
#include <string>

#include "tests/support/llvmpipe/llvmpipe_gl.h"
#include "platform/warp3d.h"

namespace host::raster {

// The interface, or null with the status and a one-line reason when llvmpipe cannot serve.
Warp3DIFace* LlvmpipeWarp3DInterface(GlStatus* status, std::string* reason);

// Waits for the drawing and copies the framebuffer into the draw region's bitmap.
void LlvmpipeCopyToBitMap(W3D_Context* context);

}  // namespace host::raster
