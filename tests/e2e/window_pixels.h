// What an SDL window shows: on X, as the server has it (whoever drew it: a framebuffer put or
// an OpenGL swap); elsewhere, its SDL framebuffer.
#pragma once
#include "tests/e2e/stepped_demo.h"

struct SDL_Window;

namespace e2e {

// Its top-left rectangle of at most width x height; false when it cannot be read.
bool ReadWindowPixels(SDL_Window* window, int width, int height, Picture& picture);

}  // namespace e2e
