// The review screen over a real application object: marks dropped, selected and deleted on the
// canvas columns.
#include "test_files.h"
#include "view/review_body.h"

#include <imgui.h>

#include "../app/app_fixture.h"
#include "../ui/toolkit_fixture.h"
#include "geometry/path_ops.h"
#include "source/item_queries.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

namespace control::testing {
namespace {

const std::filesystem::path k_font = testfiles::fixture("fonts/MutatorSans.ttf");
const Rect k_area{0, 0, 1000, 760};

class ReviewScreenTest : public AppFixture {
protected:
    // The body's caches and the frame its requests run in, as the window's host keeps them.
    ReviewScreen caches;
    FrameContext context{shell, nullptr};

    std::unique_ptr<App> open() {
        StartOptions start;
        start.fonts = {k_font};
        auto app = make_app(start);
        EXPECT_TRUE(app->font) << app->message_line.message.value_or("");
        app->settings.context = false;
        return app;
    }

    void frame(App& app, ImVec2 pointer, bool left = false, bool right = false) {
        ImGui::GetIO().MouseDown[1] = right;
        toolkit.frame(Toolkit::in_window([&] { app_review_body(app, caches, context, k_area); }), pointer, left);
    }
    void click(App& app, ImVec2 at, bool right = false) {
        frame(app, at);
        frame(app, at, !right, right);
        frame(app, at);
    }

    // Where column i of the current item draws, from the layout rules of the body.
    Placement column_placement(App& app, std::size_t i, std::string_view name) {
        const std::vector<std::size_t> visible = app.visible_styles();
        const float x0 = k_area.min_x + 20, width = (k_area.max_x - 20) - x0;
        const StyleColumns columns = style_columns(width, visible.size(), false);
        std::vector<FrameInput> frames;
        for (std::size_t s : visible) {
            const FontStyle& st = app.font->styles[s];
            const auto outline = item_outline(*app.font, name, s);
            frames.push_back({item_advance(*app.font, name, s).value_or(0),
                              {st.ascender, st.cap_height, st.x_height, st.descender},
                              outline ? core::path_bounds(*outline) : std::nullopt, std::nullopt});
        }
        const float y = k_area.min_y + 16 + 52 + (app.entry_of(*app.current_item()) &&
                                                          !app.entry_of(*app.current_item())->m.empty()
                                                      ? 18
                                                      : 0);
        const float dh = drawing_height(k_area.max_y, y, 0);
        const ContentBox box = content_box(frames, app.font->upm);
        const float x = columns.x(x0, i);
        const Rect rect{x, y + 22, x + columns.width, y + 22 + dh};
        CanvasView view{app.view.zoom, std::nullopt};
        return canvas_placement(rect, box, base_scale(columns.width, dh, box), view);
    }

    Toolkit toolkit{1380, 880};
};

TEST_F(ReviewScreenTest, AMarkDroppedOnAColumnLandsInItsStyleAndSurvivesASave) {
    std::string style;
    core::Point expected;
    {
        auto app = open();
        ASSERT_TRUE(app->font);
        app->go_to("B");
        ASSERT_EQ(app->current_item_name(), "B");
        ASSERT_GE(app->visible_styles().size(), 2u);
        app->editing.mark_mode = true;
        frame(*app, ImVec2(-1, -1));
        const Placement at = column_placement(*app, 1, "B");
        // The toolkit floors the pointer's position.
        const ImVec2 target = at.to_screen({200.4, 350.6});
        const ImVec2 pointer(std::floor(target.x), std::floor(target.y));
        click(*app, pointer);
        style = app->font->styles[app->visible_styles()[1]].name;
        expected = mark_drop_point(at, pointer);
        EXPECT_NEAR(expected.x, 200, 1 / at.s + 1);
        EXPECT_NEAR(expected.y, 351, 1 / at.s + 1);
        const Entry* entry = app->entry_of(*app->current_item());
        ASSERT_TRUE(entry);
        ASSERT_EQ(entry->m.size(), 1u);
        EXPECT_EQ(entry->m[0], (Mark{expected.x, expected.y, style, ""}));
        EXPECT_EQ(entry->s, "fix");
        EXPECT_EQ(app->editing.selected_mark, 0u);
        EXPECT_TRUE(app->save_review());
    }
    auto again = open();
    ASSERT_TRUE(again->font);
    const auto item = again->font->item_named("B").value();
    const Entry* entry = again->entry_of(item);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->m.size(), 1u);
    EXPECT_EQ(entry->m[0], (Mark{expected.x, expected.y, style, ""}));
}

TEST_F(ReviewScreenTest, ClickingAMarkSelectsItAndARightClickDeletesIt) {
    auto app = open();
    ASSERT_TRUE(app->font);
    app->go_to("O");
    const std::size_t item = *app->current_item();
    const std::string style = app->font->styles[app->visible_styles()[0]].name;
    app->add_mark(item, 100, 100, style);
    app->add_mark(item, 300, 500, "");
    app->set_mark_note(item, 1, "trop fin");
    app->editing.selected_mark.reset();
    app->editing.mark_mode = true;
    frame(*app, ImVec2(-1, -1));
    const Placement at = column_placement(*app, 0, "O");
    const ImVec2 second = at.to_screen({300, 500});
    click(*app, ImVec2(second.x + 4, second.y + 4));
    EXPECT_EQ(app->editing.selected_mark, 1u);
    EXPECT_EQ(app->editing.mark_note_draft, "trop fin") << "the note field shows the mark's note";

    app->keeper().forget_changes();
    click(*app, second, true);
    const Entry* entry = app->entry_of(item);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->m.size(), 1u);
    EXPECT_EQ(entry->m[0].x, 100);
    EXPECT_FALSE(app->editing.selected_mark.has_value());
    EXPECT_TRUE(app->keeper().dirty());
}

}  // namespace
}  // namespace control::testing
