// Whether OpenGL here can only be a software renderer, or none, told without starting it: then
// the software rasterizer draws in any case, and OpenGL need not be tried.
#pragma once

namespace host::gl {

// On SDL's video driver videoDriver when onDisplay, else headless (EGL). False when it cannot
// be told.
bool OpenGlIsSoftwareOnly(bool onDisplay, const char* videoDriver);

}  // namespace host::gl
