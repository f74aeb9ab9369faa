// The three-stage combiner as a small GLSL program per set-up, made on first use and kept.
// The vertex half turns screen positions into clip positions whose w is the inverse of the
// record's perspective weight, so that OpenGL's own division weighs attributes as ours do.
#pragma once
#include <string>

#include "host/gl/gl_functions.h"
#include "host/w3d/combiner.h"

namespace host::gl {

struct CombinerProgram {
    GLuint program = 0;
    GLint size = -1;         // vec2 uniform: the framebuffer's width and height in pixels
    GLint perspective = -1;  // int uniform: 1 when the weight divides, 0 for affine mapping
};

// The program for the combiner with the specular argument on or reading black; null on a
// compile or link failure, with the reason.
const CombinerProgram* ProgramFor(const Gl& gl, const host::w3d::Combiner& combiner, bool specular,
                                  std::string* reason);

}  // namespace host::gl
