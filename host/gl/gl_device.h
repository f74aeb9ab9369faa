// One OpenGL compatibility context for the whole process, on EGL's surfaceless platform: it works
// headless and on a desktop alike, since drawing goes to framebuffer objects.
#pragma once
#include <string>

#include "host/gl/gl_functions.h"

namespace host::gl {

struct GlDevice {
    Gl gl;
    std::string renderer;       // GL_RENDERER
    bool software = false;      // Mesa's llvmpipe, softpipe or swrast
    bool s3tc = false;          // DXT1 blocks go up as they are; else they are decoded first
};

// Opens the display and makes the context current on the calling thread on first use; the
// same answer afterwards. Null, with a one-line reason, when there is no usable context.
const GlDevice* OpenGlDevice(std::string* reason);

}  // namespace host::gl
