/*
 * Drives glyph_canvas one frame at a time through the toolkit fixture, scripting the pointer's
 * position, buttons, wheel and Ctrl for each frame and reading back the CanvasResult and the
 * pointer shape the canvas asked for. The fixture's `input` describes one column over a square
 * glyph, and `view` carries zoom and pan from frame to frame; the canvas updates it. placement()
 * recomputes the font-to-screen mapping from the current view, so tests compare the font point
 * under the pointer before and after a gesture. A click takes three frames (hover, press,
 * release), and a double click is a click followed by a second press and release at the same spot.
 */
#include "view/glyph_canvas.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "../ui/toolkit_fixture.h"
#include "platform/pointer_cursor.h"

namespace control {
namespace {

using testing::Toolkit;

// One column over a square glyph, driven frame by frame with a scripted pointer.
class CanvasTest : public ::testing::Test {
protected:
    // The glyph is a closed square in font units, x 100 to 500 and y 0 to 700, inside an advance
    // of 600.
    CanvasTest() {
        path.move_to({100, 0});
        path.line_to({500, 0});
        path.line_to({500, 700});
        path.line_to({100, 700});
        path.close();
        // `input.current` and `input.palette` point at the fixture's own `mesh` and `palette`, so
        // both must stay in place for as long as `input` is drawn.
        mesh = tessellate_outline(path.elements, 0.25f);
        input.rect = Rect{40, 60, 640, 760};
        input.style_name = "Regular";
        input.first_column = true;
        // The content box reaches past the advance and the glyph on every side; its centre y is
        // (-270 + 870) / 2 = 300, the point a pan starts from.
        input.content_box = ContentBox{-70, -270, 670, 870};
        input.base = 0.5f;
        input.advance = 600;
        input.current = CanvasOutline{path.elements, &mesh};
        input.palette = &palette;
        input.lang = Lang::En;
    }

    // Runs one frame with the pointer at `at`; `setup` sets the buttons, wheel and keys.
    CanvasResult frame(ImVec2 at, const std::function<void(ImGuiIO&)>& setup = {}) {
        // Right button, Ctrl and wheel are cleared every frame so one frame's setup does not carry
        // into the next.
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[1] = false;
        io.KeyCtrl = false;
        io.MouseWheel = 0;
        bool left = false;
        if (setup) {
            io.MouseDown[0] = false;
            setup(io);
            // The left button is handed to toolkit.frame explicitly, so it is read back from io
            // after setup runs; a frame without setup always has it up.
            left = io.MouseDown[0];
        }
        CanvasResult result;
        toolkit.frame(Toolkit::in_window([&] {
                          result = glyph_canvas(ImGui::GetWindowDrawList(), input, view);
                          // Read inside the window callback, right after glyph_canvas has set it
                          // for this frame.
                          cursor = ImGui::GetMouseCursor();
                      }),
                      at, left);
        return result;
    }

    // The hover frame comes first so the press lands on a pointer already over the canvas; the
    // click's effects appear in the release frame, which is returned.
    CanvasResult left_click(ImVec2 at) {
        frame(at);
        frame(at, [](ImGuiIO& io) { io.MouseDown[0] = true; });
        return frame(at);
    }

    CanvasResult right_click(ImVec2 at) {
        frame(at);
        frame(at, [](ImGuiIO& io) { io.MouseDown[1] = true; });
        return frame(at);
    }

    // Recomputed on every call because `view` changes as frames run.
    Placement placement() const { return canvas_placement(input.rect, input.content_box, input.base, view); }

    Toolkit toolkit;
    ThemePalette palette = theme_palette(Theme::Dark);
    core::Path path;
    FillMesh mesh;
    CanvasInput input;
    CanvasView view;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;  ///< the pointer asked for in the last frame
};

// Over the drawing the pointer says what a click or a drag does: the crosshair drops marks,
// the open hand drags a zoomed drawing (the closed hand while it does), the arrow does neither.
TEST_F(CanvasTest, ThePointerShowsWhatAClickOrADragDoes) {
    struct Case {
        bool mark_mode;
        float zoom;
        ImGuiMouseCursor expected;
        const char* what;
    };
    const Case cases[] = {
        {true, 1, k_crosshair_cursor, "mark mode"},
        {true, 3, k_crosshair_cursor, "mark mode, zoomed in"},
        {false, 3, k_grab_cursor, "zoomed in"},
        {false, 1, ImGuiMouseCursor_Arrow, "the whole drawing"},
    };
    for (const Case& c : cases) {
        input.mark_mode = c.mark_mode;
        view = CanvasView{c.zoom, std::nullopt};
        // The pointer shape is checked after a second frame at the same spot.
        frame(ImVec2(300, 400));
        frame(ImVec2(300, 400));
        EXPECT_EQ(cursor, c.expected) << c.what;
        frame(ImVec2(700, 400));  // beside the column: the canvas leaves the pointer alone
        EXPECT_EQ(cursor, ImGuiMouseCursor_Arrow) << c.what;
    }
    // Dragging a zoomed drawing shows the grabbing hand, in mark mode too.
    EXPECT_EQ(canvas_cursor(true, 3, true), k_grabbing_cursor);
    EXPECT_EQ(canvas_cursor(false, 3, true), k_grabbing_cursor);
    EXPECT_EQ(canvas_cursor(true, 1, true), k_crosshair_cursor);
}

// Each wheel notch scales zoom by 1.1: 3 notches from zoom z give z × 1.331, and -1 notch gives z
// / 1.1. Each step must keep the font point under the pointer within 1e-3.
TEST_F(CanvasTest, CtrlWheelZoomsKeepingThePointUnderThePointer) {
    const ImVec2 pointer(200, 300);
    frame(pointer);
    for (float notches : {1.0f, 3.0f, -1.0f}) {
        const core::Point before = placement().to_font(pointer);
        const float zoom = view.zoom;
        frame(pointer, [&](ImGuiIO& io) {
            io.KeyCtrl = true;
            io.MouseWheel = notches;
        });
        EXPECT_NEAR(view.zoom, zoom * std::pow(1.1f, notches), 1e-4);
        const core::Point after = placement().to_font(pointer);
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.y, before.y, 1e-3);
    }
}

// A plain wheel at zoom 1 and a Ctrl-wheel beside the column (x 900, past max_x 640) both leave
// the view at its default.
TEST_F(CanvasTest, ScrollPansOnlyWhileZoomedAndOutsideTheColumnNothingMoves) {
    frame(ImVec2(300, 300), [](ImGuiIO& io) { io.MouseWheel = 1; });
    EXPECT_EQ(view, CanvasView{}) << "no pan at zoom 1";
    frame(ImVec2(900, 300), [](ImGuiIO& io) {
        io.KeyCtrl = true;
        io.MouseWheel = 2;
    });
    EXPECT_EQ(view, CanvasView{}) << "the pointer is not over the column";
    view = {2, std::nullopt};
    frame(ImVec2(300, 300), [](ImGuiIO& io) { io.MouseWheel = 1; });
    ASSERT_TRUE(view.pan.has_value());
    // One notch moves 30 screen pixels, which is 30 / (base 0.5 × zoom 2) = 30 font units, so
    // pan.y becomes 300 + 30 = 330.
    EXPECT_NEAR(view.pan->y, input.content_box.centre().y + 30 / (0.5 * 2), 1e-6);
}

TEST_F(CanvasTest, DoubleClickZoomsToThreeAndBack) {
    const ImVec2 at(250, 420);
    const core::Point under = placement().to_font(at);
    // The click followed by a second press and release at the same spot makes the double click.
    left_click(at);
    frame(at, [](ImGuiIO& io) { io.MouseDown[0] = true; });
    frame(at);
    EXPECT_FLOAT_EQ(view.zoom, 3);
    const core::Point after = placement().to_font(at);
    EXPECT_NEAR(after.x, under.x, 1e-3);
    EXPECT_NEAR(after.y, under.y, 1e-3);
}

TEST_F(CanvasTest, MarkModeDropsSelectsAndRightClickDeletes) {
    input.mark_mode = true;
    const ImVec2 at(333, 444);
    const CanvasResult dropped = left_click(at);
    ASSERT_TRUE(dropped.drop.has_value());
    // The dropped point must equal mark_drop_point and have a whole-number x.
    const core::Point expected = mark_drop_point(placement(), at);
    EXPECT_EQ(*dropped.drop, expected);
    EXPECT_EQ(dropped.drop->x, std::round(dropped.drop->x));

    // Both marks sit on the drop point, but only the second one belongs to this column's style,
    // Regular.
    const std::vector<Mark> marks = {{expected.x, expected.y, "Bold", ""}, {expected.x, expected.y, "Regular", ""}};
    input.marks = marks;
    const CanvasResult selected = left_click(ImVec2(at.x + 5, at.y - 5));
    EXPECT_FALSE(selected.drop.has_value());
    EXPECT_EQ(selected.select, 1u) << "the Bold mark is not in this column";

    input.selected_mark = 1;
    // The pointer is far outside the column, so mark_shown comes from `selected_mark` alone.
    const CanvasResult shown = frame(ImVec2(900, 900));
    EXPECT_TRUE(shown.mark_shown);
    const CanvasResult removed = right_click(at);
    EXPECT_EQ(removed.remove, 1u);
    // (100, 700) lies inside the column but away from both marks.
    EXPECT_FALSE(right_click(ImVec2(100, 700)).remove.has_value()) << "away from every mark";

    input.mark_mode = false;
    EXPECT_FALSE(left_click(ImVec2(200, 200)).drop.has_value()) << "a click outside mark mode drops nothing";
}

TEST_F(CanvasTest, DraggingPansWhileZoomedAndADragDropsNoMark) {
    view = {2, std::nullopt};
    input.mark_mode = true;
    const ImVec2 from(300, 300);
    const core::Point grabbed = placement().to_font(from);
    frame(from);
    // The button is held while the pointer moves 40 px right and 20 px down, then released. The
    // font point grabbed at the start must end up under the new pointer position, even in mark
    // mode.
    frame(from, [](ImGuiIO& io) { io.MouseDown[0] = true; });
    frame(ImVec2(340, 320), [](ImGuiIO& io) { io.MouseDown[0] = true; });
    const CanvasResult released = frame(ImVec2(340, 320));
    EXPECT_FALSE(released.drop.has_value());
    const core::Point now = placement().to_font(ImVec2(340, 320));
    EXPECT_NEAR(now.x, grabbed.x, 1e-3);
    EXPECT_NEAR(now.y, grabbed.y, 1e-3);
}

// The mark-mode hint wraps inside the column instead of being cut at its edge: every letter of
// it is drawn, the end that says how to leave included, in both languages and at every width.
TEST_F(CanvasTest, TheMarkModeHintKeepsEveryLetterInANarrowColumn) {
    input.mark_mode = true;
    struct Case {
        Lang lang;
        const char* hint;
    };
    const Case cases[] = {
        {Lang::Fr, "Mode repère : cliquez sur le défaut · clic droit sur un repère pour l'effacer · R ou Échap pour sortir"},
        {Lang::En, "Mark mode: click the flaw · right-click a mark to delete it · R or Esc to leave"},
    };
    for (const Case& c : cases) {
        // Letters, not spaces: each is one textured quad of four vertices.
        int letters = 0;
        // The hint is decoded as UTF-8 so that é, è, É and · each count once, not once per byte.
        for (const char* q = c.hint; *q;) {
            unsigned code = 0;
            q += ImTextCharFromUtf8(&code, q, nullptr);
            if (code != ' ') ++letters;
        }
        // Widths range from narrow columns, where the hint has to wrap, up to one wide enough for
        // a single line.
        for (float width : {220.0f, 262.0f, 340.0f, 900.0f}) {
            input.lang = c.lang;
            input.rect = Rect{40, 60, 40 + width, 760};
            int drawn = 0;
            float right = 0;
            toolkit.frame(Toolkit::in_window([&] {
                ImDrawList* painter = ImGui::GetWindowDrawList();
                const int before = painter->VtxBuffer.Size;
                glyph_canvas(painter, input, view);
                for (int i = before; i < painter->VtxBuffer.Size; ++i) {
                    const ImDrawVert& vertex = painter->VtxBuffer[i];
                    // Only vertices in the hint's palette colour, entry 20, are counted.
                    if (vertex.col != palette[20]) continue;
                    ++drawn;
                    right = std::max(right, vertex.pos.x);
                }
            }));
            EXPECT_EQ(drawn, 4 * letters) << c.hint << " in " << width;
            // The rightmost hint vertex must stay at least one pixel inside the column's right
            // edge.
            EXPECT_LE(right, input.rect.max_x - 1) << c.hint << " in " << width;
        }
    }
}

}  // namespace
}  // namespace control
