// The renderer's warm-up on a window of a virtual X server: the window's context comes back to
// the thread that lent it, with the state a frame relies on as it was and the back buffer
// untouched. Skipped without Xvfb.
#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../virtual_display.h"
#include "platform/renderer_warm_up.h"

namespace control {
namespace {

bool has_xvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

std::vector<GLint> integers(GLenum name, int count) {
    std::vector<GLint> values(std::size_t(count), -1);
    glGetIntegerv(name, values.data());
    return values;
}

TEST(RendererWarmUp, TheContextComesBackWithItsStateAndItsPixelsAsTheyWere) {
    if (!has_xvfb()) GTEST_SKIP() << "no Xvfb";
    testutil::VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    testutil::ScopedEnv display("DISPLAY", x.display().c_str());
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    constexpr int k_w = 64, k_h = 48;
    GLFWwindow* window = glfwCreateWindow(k_w, k_h, "warm-up", nullptr, nullptr);
    ASSERT_NE(window, nullptr) << "no OpenGL 3.3 context";
    glfwMakeContextCurrent(window);
    int fb_w = 0, fb_h = 0;
    glfwGetFramebufferSize(window, &fb_w, &fb_h);
    // A colour no transparent pixel blended over it can leave unchanged by accident.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto back_buffer = [&] {
        std::vector<unsigned char> pixels(std::size_t(fb_w) * std::size_t(fb_h) * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, fb_w, fb_h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> before = back_buffer();
    const std::vector<GLint> viewport = integers(GL_VIEWPORT, 4), scissor = integers(GL_SCISSOR_BOX, 4);

    {
        RendererWarmUp warm_up(window);
        EXPECT_EQ(glfwGetCurrentContext(), nullptr) << "the context was kept while lent";
        warm_up.take_back_context();
        ASSERT_EQ(glfwGetCurrentContext(), window) << "the context did not come back";
        warm_up.take_back_context();  // once is enough
        EXPECT_EQ(glfwGetCurrentContext(), window);
    }
    EXPECT_EQ(glfwGetCurrentContext(), window);

    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "a frame's clear would be cut to the warm-up's pixel";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integers(GL_SCISSOR_BOX, 4), scissor);
    EXPECT_EQ(integers(GL_VIEWPORT, 4), viewport);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(back_buffer() == before) << "the warm-up's draw shows in the back buffer";

    glfwDestroyWindow(window);
    // GLFW stays initialised: terminating it unloads the OpenGL driver, and the few bytes the
    // driver still holds then read as a leak to the address sanitiser. The program terminates
    // GLFW once, as it ends; nothing in this test program uses GLFW after this test.
}

}  // namespace
}  // namespace control
