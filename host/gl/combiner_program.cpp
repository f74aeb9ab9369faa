/*
 * Builds, links and caches one GLSL program for each combiner set-up. ProgramFor makes a key from
 * the set-up and the specular flag; on a miss it compiles the fixed vertex source and a fragment
 * source written stage by stage, links them, and records the uniform locations. Failures are not
 * cached, so the same set-up is tried again on the next call. The cache has no lock and its
 * program names belong to the OpenGL context, so calls must come one at a time with that context
 * current.
 */
#include "host/gl/combiner_program.h"

#include <map>
#include <tuple>
#include <vector>

#include "platform/warp3d.h"

namespace host::gl {

namespace {

using host::w3d::Combiner;
using host::w3d::CombinerStage;

// The position is multiplied by q and then divided by w = q, so it lands where the record says: x
// = 160 of 640 gives -0.5, a weight of 0.5 gives q = 2 and clip x = -1.0, and the division returns
// -0.5. The weight must not be zero when perspective is on. Row 0 maps to -1, the framebuffer's
// first row, so nothing is flipped.
const char* kVertexSource = R"(#version 120
uniform vec2 size;
uniform int perspective;
void main() {
    float q = perspective != 0 ? 1.0 / gl_MultiTexCoord0.z : 1.0;
    gl_Position = vec4((2.0 * gl_Vertex.x / size.x - 1.0) * q, (2.0 * gl_Vertex.y / size.y - 1.0) * q,
                       (2.0 * gl_Vertex.z - 1.0) * q, q);
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_FrontSecondaryColor = gl_SecondaryColor;
    gl_BackSecondaryColor = gl_SecondaryColor;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.st, 0.0, 1.0);
    gl_TexCoord[1] = vec4(gl_MultiTexCoord1.st, 0.0, 1.0);
}
)";

// An unlisted argument reads the previous stage's result, which in stage 0 is still the diffuse
// colour.
std::string Argument(uint32_t argument, bool specular) {
    switch (argument) {
        case W3D_ARG_DIFFUSE: return "gl_Color.rgb";
        case W3D_ARG_TEXTURE: return "texel.rgb";
        case W3D_ARG_SPECULAR: return specular ? "gl_SecondaryColor.rgb" : "vec3(0.0)";
        default: return "previous.rgb";
    }
}

// DOT3 spreads both arguments from [0, 1] to [-1, 1] first: two colours of (1, 0.5, 0.5) become
// (1, 0, 0), their dot product is 1 and the result is white. An unlisted operation passes the
// previous colour through.
std::string Operation(const CombinerStage& stage, bool specular) {
    const std::string a = Argument(stage.arg1, specular), b = Argument(stage.arg2, specular);
    switch (stage.colorOp) {
        case W3D_COMBINE_DOT3: return "vec3(clamp(dot(2.0 * " + a + " - 1.0, 2.0 * " + b + " - 1.0), 0.0, 1.0))";
        case W3D_COMBINE_MODULATE: return a + " * " + b;
        case W3D_COMBINE_ADD: return "min(" + a + " + " + b + ", 1.0)";
        default: return "previous.rgb";
    }
}

GLuint Compile(const Gl& gl, GLenum kind, const std::string& source, std::string* reason) {
    GLuint shader = gl.CreateShader(kind);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    // Only 511 bytes are offered to OpenGL, so the last zero stays and the log ends as a C string.
    std::vector<GLchar> log(512, '\0');
    gl.GetShaderInfoLog(shader, GLsizei(log.size() - 1), nullptr, log.data());
    if (reason != nullptr) *reason = std::string("a combiner shader does not compile: ") + log.data();
    gl.DeleteShader(shader);
    return 0;
}

using Key = std::tuple<int, bool, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

// Whatever changes the generated source must be part of the key, or a set-up would be given
// another one's program. Stages beyond activeStages count too, so set-ups that differ only there
// get separate programs.
Key KeyOf(const Combiner& c, bool specular) {
    const CombinerStage* s = c.stages;
    return {c.activeStages, specular, s[0].colorOp, s[0].arg1, s[0].arg2, s[1].colorOp, s[1].arg1, s[1].arg2,
            s[2].colorOp, s[2].arg1, s[2].arg2};
}

// With no active stage the output is the vertex colour. Alpha starts as the diffuse alpha and is
// multiplied by the texture's only in stages that read the texture: 0.5 with a texel of 0.5 gives
// 0.25, whatever the colour operation.
std::string CombinerFragmentSource(const Combiner& combiner, bool specular) {
    std::string source =
        "#version 120\n"
        "uniform sampler2D unit0;\n"
        "uniform sampler2D unit1;\n"
        "void main() {\n"
        "    vec4 previous = gl_Color;\n"
        "    vec4 texel;\n";
    for (int n = 0; n < combiner.activeStages; ++n) {
        const CombinerStage& stage = combiner.stages[n];
        // Stage 2 has no unit: its texture reads white.
        source += n < 2 ? "    texel = texture2D(unit" + std::to_string(n) + ", gl_TexCoord[" + std::to_string(n) + "].st);\n"
                        : "    texel = vec4(1.0);\n";
        source += "    previous.rgb = " + Operation(stage, specular) + ";\n";
        if (host::w3d::StageReads(stage, W3D_ARG_TEXTURE)) source += "    previous.a *= texel.a;\n";
    }
    source += "    gl_FragColor = previous;\n}\n";
    return source;
}

}  // namespace

const CombinerProgram* ProgramFor(const Gl& gl, const Combiner& combiner, bool specular, std::string* reason) {
    // Map nodes do not move when others are added, so the pointers handed out stay valid.
    static std::map<Key, CombinerProgram> programs;
    const Key key = KeyOf(combiner, specular);
    if (auto found = programs.find(key); found != programs.end()) return &found->second;
    GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexSource, reason);
    if (vertex == 0) return nullptr;
    GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, CombinerFragmentSource(combiner, specular), reason);
    if (fragment == 0) {
        gl.DeleteShader(vertex);
        return nullptr;
    }
    CombinerProgram made;
    made.program = gl.CreateProgram();
    gl.AttachShader(made.program, vertex);
    gl.AttachShader(made.program, fragment);
    gl.LinkProgram(made.program);
    // Attached shaders are only marked here; OpenGL frees them together with the program.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(made.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        if (reason != nullptr) *reason = "a combiner program does not link";
        gl.DeleteProgram(made.program);
        return nullptr;
    }
    // Uniform1i acts on the program in use, hence this call first. The sampler units are kept in
    // the program, so setting them once is enough; a sampler the compiler dropped has location -1,
    // which OpenGL ignores.
    gl.UseProgram(made.program);
    gl.Uniform1i(gl.GetUniformLocation(made.program, "unit0"), 0);
    gl.Uniform1i(gl.GetUniformLocation(made.program, "unit1"), 1);
    made.size = gl.GetUniformLocation(made.program, "size");
    made.perspective = gl.GetUniformLocation(made.program, "perspective");
    return &programs.emplace(key, made).first->second;
}

}  // namespace host::gl
