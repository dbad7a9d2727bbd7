// The window shell shows the pointer the interface asks for, the mark mode's crosshair included,
// which the toolkit's own backend does not know.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <X11/cursorfont.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/pointer_cursor.h"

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
        {k_grabbing_cursor + 1, GLFW_ARROW_CURSOR},
    };
    for (const Case& c : cases) EXPECT_EQ(standard_cursor_shape(c.asked), c.shown) << c.asked;
}

// Without a pointer theme the grab hands show the X cursor font's move cross, which every X
// server has: dragging never looks like the mark mode's crosshair. The other cursors keep
// their standard shapes.
TEST(FontCursorShape, WithoutTheThemesHandsTheDragPointerIsTheMoveCross) {
    for (int asked : {k_grab_cursor, k_grabbing_cursor}) {
        EXPECT_EQ(font_cursor_shape(asked), std::optional<unsigned>(XC_fleur)) << asked;
        EXPECT_NE(font_cursor_shape(asked), std::optional<unsigned>(XC_crosshair)) << asked;
    }
    for (int asked : {int(k_crosshair_cursor), int(ImGuiMouseCursor_Hand), int(ImGuiMouseCursor_Arrow)}) {
        EXPECT_FALSE(font_cursor_shape(asked)) << asked;
    }
}

// The grab hands come from the pointer theme by their names, the move cross after them; the
// link hand is never one of them, and the other pointers are never looked up in the theme.
TEST(ThemeCursorNames, TheGrabHandsAreTheThemesWithTheMoveCrossAfterThem) {
    for (int asked : {k_grab_cursor, k_grabbing_cursor}) {
        const std::vector<std::string_view> names = theme_cursor_names(asked);
        ASSERT_GE(names.size(), 2u) << asked;
        EXPECT_EQ(names.front(), asked == k_grab_cursor ? "grab" : "grabbing");
        EXPECT_NE(std::find(names.begin(), names.end(), "fleur"), names.end()) << asked;
        for (std::string_view name : names) EXPECT_TRUE(name != "hand2" && name != "pointer") << name;
    }
    for (int asked : {int(ImGuiMouseCursor_Hand), int(ImGuiMouseCursor_Arrow), int(k_crosshair_cursor)}) {
        EXPECT_TRUE(theme_cursor_names(asked).empty()) << asked;
    }
}

}  // namespace
}  // namespace control
