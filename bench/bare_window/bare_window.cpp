// A bare GLFW window with the shell's OpenGL 3.3 core context: it clears, swaps once and says
// so like the shell's --first-frame, the yardstick of the first-frame benchmark.
#include <GLFW/glfw3.h>

#include <cstdio>

#include "first_frame_line.h"

int main() {
    if (!glfwInit()) {
        std::fprintf(stderr, "no window system\n");
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // As large as the shell's window of 1440 x 900 points at the display's scale.
    float scale = 1, unused = 1;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &scale, &unused);
    if (!(scale > 0)) scale = 1;
    GLFWwindow* window = glfwCreateWindow(int(1440 * scale + 0.5f), int(900 * scale + 0.5f), "bare", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "no OpenGL 3.3 window\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwPollEvents();
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    control::print_first_frame_line();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
