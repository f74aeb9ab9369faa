// One OpenGL compatibility context for the whole process: SDL's on the display when there is
// one, so that frames go on view in its windows straight from the framebuffer objects they are
// drawn in; headless, EGL's surfaceless platform.
#pragma once
#include <string>

#include "host/gl/gl_functions.h"

struct SDL_Window;

namespace host::gl {

struct GlDevice {
    Gl gl;
    std::string renderer;       // GL_RENDERER
    bool software = false;      // Mesa's llvmpipe, softpipe or swrast
    bool s3tc = false;          // OpenGL takes DXT1 blocks (GL_EXT_texture_compression_s3tc)
    // SDL's context, current on the calling thread with a hidden window of its own until it
    // shows frames in another; null on EGL.
    void* sdlContext = nullptr;
    SDL_Window* home = nullptr;
};

// Makes the context current on the calling thread on first use, SDL's when onDisplay (SDL's
// video running on a display), else EGL's; the same answer afterwards. Null, with a one-line
// reason, when there is no usable context.
const GlDevice* OpenGlDevice(bool onDisplay, std::string* reason);
// The device opened before, if any.
const GlDevice* OpenedGlDevice();
// SDL's windows that the context may be made current with are made with these attributes.
void SetWindowAttributes();

}  // namespace host::gl
