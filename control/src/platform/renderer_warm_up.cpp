/*
 * Gets a driver ready for the toolkit's renderer by compiling the same shaders and making one
 * transparent draw with the same state on the window's own context, from a worker thread. The
 * constructor reads the framebuffer size, releases the context on the calling thread and starts
 * the thread, which makes the context current, draws, and releases it again. take_back_context
 * joins the thread and makes the context current on the caller again; the destructor calls it, so
 * the context comes back even when nobody asks. Between the two, the calling thread must make no
 * OpenGL call.
 */
#include "platform/renderer_warm_up.h"

#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>

#include <array>
#include <cstddef>
#include <initializer_list>

namespace control {

namespace {

// The toolkit renderer's shaders, text for text after its version line (which the renderer
// ends with a new line): a driver that keeps what it made of a shader by the shader's text
// finds it again when the toolkit compiles its own.
constexpr const char* k_vertex_shader =
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";
constexpr const char* k_fragment_shader =
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";

// The source is the version line, a new line and the body, so the text matches what the renderer
// compiles. No compile status is read here: the program's link status decides whether anything is
// drawn.
GLuint compiled_shader(GLenum type, const char* body) {
    const GLuint shader = glCreateShader(type);
    const std::array<const GLchar*, 3> text = {k_renderer_glsl_version, "\n", body};
    glShaderSource(shader, GLsizei(text.size()), text.data(), nullptr);
    glCompileShader(shader);
    return shader;
}

// One transparent pixel drawn as the toolkit's renderer draws: its program, its blending and
// tests, its vertex layout and index type, and the font texture's format and sampling. The
// state the frame relies on is put back as the context's defaults, as the renderer does with
// what it found.
void draw_as_the_toolkit_does(int width, int height) {
    const GLuint vertex = compiled_shader(GL_VERTEX_SHADER, k_vertex_shader);
    const GLuint fragment = compiled_shader(GL_FRAGMENT_SHADER, k_fragment_shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // When the link fails, nothing is drawn, and the program and both shaders are still deleted
    // below.
    if (linked == GL_TRUE) {
        // Saved to be restored after the draw; the frame's size is only the starting value that
        // glGetIntegerv overwrites.
        GLint viewport[4] = {0, 0, width, height}, scissor[4] = {0, 0, width, height};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        GLuint texture = 0, vertex_array = 0, vertices = 0, indices = 0;
        glActiveTexture(GL_TEXTURE0);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        set_font_texture_sampling();
        // One byte of zero coverage: with the font sampling's swizzle, this reads as white with
        // alpha 0.
        const unsigned char coverage = 0;
        // A single R8 pixel is one byte, so rows are unpacked byte-aligned; 4 is the context's
        // default and is set back right after.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &coverage);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_PRIMITIVE_RESTART);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(0, 0, width, height);
        // Maps pixel coordinates to clip space with y pointing down. With width 800, x = 800 gives
        // 2 * 800 / 800 - 1 = 1. With height 600, y = 0 gives 1, the top edge.
        const float projection[16] = {2.0f / float(width), 0, 0, 0, 0, -2.0f / float(height), 0, 0,
                                      0, 0, -1, 0, -1, 1, 0, 1};
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "Texture"), 0);
        glUniformMatrix4fv(glGetUniformLocation(program, "ProjMtx"), 1, GL_FALSE, projection);
        glBindSampler(0, 0);

        glGenVertexArrays(1, &vertex_array);
        glBindVertexArray(vertex_array);
        // Covers the pixel from (0,0) to (1,1), the top-left one, with colour 0, which is fully
        // transparent.
        const ImDrawVert quad[4] = {{ImVec2(0, 0), ImVec2(0, 0), 0},
                                    {ImVec2(1, 0), ImVec2(1, 0), 0},
                                    {ImVec2(1, 1), ImVec2(1, 1), 0},
                                    {ImVec2(0, 1), ImVec2(0, 1), 0}};
        const ImDrawIdx corners[6] = {0, 1, 2, 0, 2, 3};
        glGenBuffers(1, &vertices);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
        const auto position = GLuint(glGetAttribLocation(program, "Position"));
        const auto uv = GLuint(glGetAttribLocation(program, "UV"));
        const auto colour = GLuint(glGetAttribLocation(program, "Color"));
        for (GLuint attribute : {position, uv, colour}) glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                              reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
        glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                              reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
        glVertexAttribPointer(colour, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                              reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
        // Scissor boxes count y from the bottom, so with height 600 this box is row 599, the same
        // top-left pixel the quad covers.
        glScissor(0, height - 1, 1, 1);
        // The index type follows ImDrawIdx's size (16 or 32 bits), as the toolkit's own indices
        // do.
        glDrawElementsBaseVertex(GL_TRIANGLES, 6, sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 nullptr, 0);
        // The draw's code is made as it is issued; its rasterising ends here, before the
        // context goes back.
        glFinish();

        // Everything bound is unbound and deleted, and blending and scissoring go back to the
        // context's defaults, so the frame finds the state it would find without the warm-up.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
        glDeleteVertexArrays(1, &vertex_array);
        glDeleteTextures(1, &texture);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_SCISSOR_TEST);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

}  // namespace

void set_font_texture_sampling() {
    // Linear filtering both ways. The swizzle reads red, green and blue as 1 and takes alpha from
    // the single red channel, so a one-channel coverage texture draws as white with that coverage.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint white_with_coverage[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_coverage);
}

RendererWarmUp::RendererWarmUp(GLFWwindow* window) : m_window(window) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // A context can be current on only one thread at a time, so it is released here before the
    // thread tries to take it.
    glfwMakeContextCurrent(nullptr);
    m_thread = std::thread([window, width, height] {
        glfwMakeContextCurrent(window);
        // If the context could not be made current, the thread ends without drawing;
        // take_back_context still joins it.
        if (glfwGetCurrentContext() != window) return;
        // A zero size, as with a minimised window, skips the draw but still releases the context.
        if (width > 0 && height > 0) draw_as_the_toolkit_does(width, height);
        glfwMakeContextCurrent(nullptr);
    });
}

void RendererWarmUp::take_back_context() {
    // After the first join the thread is no longer joinable, so later calls, including the
    // destructor's, return here.
    if (!m_thread.joinable()) return;
    m_thread.join();
    glfwMakeContextCurrent(m_window);
}

}  // namespace control
