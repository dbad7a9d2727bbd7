// The window shell shows the pointer the interface asks for, the mark mode's crosshair included,
// which the toolkit's own backend does not know.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/backend.h"
#include "ui/pointer_cursor.h"

namespace control {
namespace {

TEST(StandardCursorShape, EveryCursorTheInterfaceAsksForHasAPointer) {
    struct Case {
        int asked;
        int shown;
    };
    const Case cases[] = {
        {k_crosshair_cursor, GLFW_CROSSHAIR_CURSOR},
        {ImGuiMouseCursor_Hand, GLFW_HAND_CURSOR},
        {ImGuiMouseCursor_Arrow, GLFW_ARROW_CURSOR},
        {ImGuiMouseCursor_TextInput, GLFW_IBEAM_CURSOR},
        {ImGuiMouseCursor_ResizeEW, GLFW_HRESIZE_CURSOR},
        {ImGuiMouseCursor_ResizeNS, GLFW_VRESIZE_CURSOR},
        // Shapes the window system lacks, and values nobody defined, show the arrow.
        {ImGuiMouseCursor_ResizeAll, GLFW_ARROW_CURSOR},
        {ImGuiMouseCursor_NotAllowed, GLFW_ARROW_CURSOR},
        {k_crosshair_cursor + 1, GLFW_ARROW_CURSOR},
    };
    for (const Case& c : cases) EXPECT_EQ(standard_cursor_shape(c.asked), c.shown) << c.asked;
}

}  // namespace
}  // namespace control
