// The OpenGL entry points the driver uses, looked up at run time (nothing links against EGL or GL).
#pragma once
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

namespace host::gl {

// The one list of entry points, expanded with a different X in each place that needs it: Gl turns
// a row into a pointer member, Load in gl_device.cpp into a lookup. A row gives the result type,
// the name without its gl prefix and the parameters, whose own parentheses keep their commas
// inside one macro argument. The row for Clear becomes the member Clear and the lookup of
// "glClear". Rows are joined by backslashes, so a // comment placed among them would swallow the
// rows after it; notes belong above the list.
#define QUORVEX_GL_FUNCTIONS(X)                                                                                 \
    X(const GLubyte*, GetString, (GLenum))                                                                      \
    X(GLenum, GetError, ())                                                                                     \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                                \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                       \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                                  \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                               \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                                      \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                                 \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                                            \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                          \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                                 \
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))      \
    X(void, GetIntegerv, (GLenum, GLint*))                                                                      \
    X(GLsync, FenceSync, (GLenum, GLbitfield))                                                                  \
    X(GLenum, ClientWaitSync, (GLsync, GLbitfield, GLuint64))                                                   \
    X(void, DeleteSync, (GLsync))                                                                               \
    X(void, Flush, ())                                                                                          \
    X(void, Finish, ())                                                                                         \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                         \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                   \
    X(void, ClearDepth, (GLdouble))                                                                             \
    X(void, Clear, (GLbitfield))                                                                                \
    X(void, Enable, (GLenum))                                                                                   \
    X(void, Disable, (GLenum))                                                                                  \
    X(void, DepthFunc, (GLenum))                                                                                \
    X(void, DepthMask, (GLboolean))                                                                             \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                            \
    X(void, BlendFunc, (GLenum, GLenum))                                                                        \
    X(void, FrontFace, (GLenum))                                                                                \
    X(void, CullFace, (GLenum))                                                                                 \
    X(void, ShadeModel, (GLenum))                                                                               \
    X(void, ProvokingVertex, (GLenum))                                                                          \
    X(void, GenTextures, (GLsizei, GLuint*))                                                                    \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                           \
    X(void, BindTexture, (GLenum, GLuint))                                                                      \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))           \
    X(void, CompressedTexImage2D, (GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*))       \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                             \
    X(void, ActiveTexture, (GLenum))                                                                            \
    X(void, ClientActiveTexture, (GLenum))                                                                      \
    X(void, EnableClientState, (GLenum))                                                                        \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                               \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                                \
    X(void, SecondaryColorPointer, (GLint, GLenum, GLsizei, const void*))                                       \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                             \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                               \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                                \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))        \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                      \
    X(void, PixelStorei, (GLenum, GLint))                                                                       \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                          \
    X(GLuint, CreateShader, (GLenum))                                                                           \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                               \
    X(void, CompileShader, (GLuint))                                                                            \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                              \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                             \
    X(void, DeleteShader, (GLuint))                                                                             \
    X(GLuint, CreateProgram, ())                                                                                \
    X(void, AttachShader, (GLuint, GLuint))                                                                     \
    X(void, LinkProgram, (GLuint))                                                                              \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                             \
    X(void, DeleteProgram, (GLuint))                                                                            \
    X(void, UseProgram, (GLuint))                                                                               \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                       \
    X(void, Uniform1i, (GLint, GLint))                                                                          \
    X(void, Uniform2f, (GLint, GLfloat, GLfloat))

// A table of function pointers, null until Load fills it, so gl.Clear(mask) is a call through the
// member Clear. The operations take it by const reference from the GlDevice that holds it. If a
// name is missing, Load stops there, and the members from that row on stay null; ready stays false
// then, and OpenGlDevice returns null instead of a part-filled table. For this reason the drawing
// code calls members without checking them. A new row is also a new requirement: a system without
// that function gets no OpenGL driver at all.
struct Gl {
// Turns a row into a member declaration: the Clear row gives void(*Clear) (GLbitfield) = nullptr.
// The parentheses around the star and the name matter, as without them the row would declare a
// function returning a pointer. The semicolon is part of the macro because the list puts nothing
// between its rows. The types must match OpenGL's own declarations exactly, since Load casts the
// looked-up address to them and the compiler cannot notice a difference.
#define QUORVEX_GL_POINTER(result, name, parameters) result(*name) parameters = nullptr;
    // Members appear in the order of the list, which is also the order Load looks them up in, so
    // the reason for a failed load names the first missing row. Order has no other effect here:
    // the code reaches members by name, and a new row can go anywhere. Removing a row removes the
    // member as well, so remaining uses fail to compile instead of calling a null pointer. The
    // macro is undefined right after, which keeps its name out of files that include this header.
    QUORVEX_GL_FUNCTIONS(QUORVEX_GL_POINTER)
#undef QUORVEX_GL_POINTER
};

}  // namespace host::gl
