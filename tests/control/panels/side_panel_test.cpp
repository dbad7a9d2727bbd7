#include "panels/side_panel.h"

#include <gtest/gtest.h>

#include "control/app/app_fixture.h"
#include "control/ui/toolkit_fixture.h"
#include "source/char_groups.h"
#include "ui/frame_layout.h"

namespace control::testing {
namespace {

class SidePanel : public AppFixture {
protected:
    std::unique_ptr<App> open_glyphs(std::size_t count) {
        std::vector<GlyphSpec> glyphs;
        for (std::size_t i = 0; i < count; ++i) glyphs.push_back({"g" + std::to_string(i), {0x4E00 + std::uint32_t(i)}});
        glyphs.push_back({"a", {'a'}});
        glyphs.push_back({"b", {'b'}});
        StartOptions start;
        start.fonts = {write_project(fonts / "many.vellumar", glyphs)};
        auto app = make_app(start);
        EXPECT_TRUE(app->font);
        return app;
    }

    /// One frame of the panel in its place in a 1380 × 880 window, the pointer at `at`;
    /// answers the number of vertices it painted.
    std::size_t draw(Toolkit& toolkit, App& app, ImVec2 at = ImVec2(-1, -1), bool down = false) {
        const Rect rect = *frame_layout(1380, 880, true).side_panel;
        std::size_t vertices = 0;
        toolkit.frame(
            [&] {
                FrameContext f(shell, &toolkit.context());
                begin_panel("##side-panel", rect, app.palette[2], 0, 0, PanelEdge::Left, app.palette[7]);
                side_panel_ui(app, f, rect);
                end_panel();
            },
            at, down);
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i) vertices += static_cast<std::size_t>(data->CmdLists[i]->VtxBuffer.Size);
        return vertices;
    }
    void click(Toolkit& toolkit, App& app, ImVec2 at) {
        draw(toolkit, app, at, false);
        draw(toolkit, app, at, true);
        draw(toolkit, app, at, false);
    }
    static void flag_all(App& app, std::size_t count) {
        for (std::size_t p = 0; p < count; ++p) {
            app.nav.pos = p;
            app.toggle_fix();
        }
    }
    const Rect side = *frame_layout(1380, 880, true).side_panel;
    /// The centre of the k-th to-fix row: below the 28-high tabs, one row every 44.
    ImVec2 fix_row(std::size_t k) const { return ImVec2(side.min_x + 120, side.min_y + 28 + 20 + 44 * float(k)); }
};

TEST_F(SidePanel, OnlyTheRowsInViewArePainted) {
    Toolkit toolkit;
    auto few = open_glyphs(40);
    flag_all(*few, 40);
    draw(toolkit, *few);
    const std::size_t forty = draw(toolkit, *few);
    auto many = open_glyphs(5000);
    flag_all(*many, 5000);
    draw(toolkit, *many);
    const std::size_t thousands = draw(toolkit, *many);
    // Both lists overflow the view: the painting is that of a screenful either way.
    EXPECT_LT(thousands, forty + forty / 4) << forty << " " << thousands;
}

TEST_F(SidePanel, AFlaggedRowMovesTheReview) {
    Toolkit toolkit;
    auto app = open_glyphs(3);
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"a", "b", "g0", "g1", "g2"}));
    app->nav.pos = 1;
    app->toggle_fix();  // b
    app->nav.pos = 3;
    app->toggle_fix();  // g1
    app->nav.pos = 0;
    ASSERT_EQ(fix_list_positions(*app), (std::vector<std::size_t>{1, 3}));
    // A group filter that hides g1: the click clears it and shows everything.
    app->nav.group_filter = 0;
    app->nav.filter = StatusFilter::ToFix;
    draw(toolkit, *app);
    click(toolkit, *app, fix_row(1));
    EXPECT_EQ(app->current_item_name(), "g1");
    EXPECT_EQ(app->nav.back_stack, std::vector<std::size_t>{0});
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_EQ(app->nav.filter, StatusFilter::All);

    // The list follows the review: unflagging the current item drops its row.
    app->toggle_fix();
    draw(toolkit, *app);
    EXPECT_EQ(fix_list_positions(*app), (std::vector<std::size_t>{1}));
}

TEST_F(SidePanel, GroupsFilterAndUnfilter) {
    Toolkit toolkit;
    auto app = open_glyphs(3);
    app->view.side_tab = SideTab::Groups;
    app->nav.pos = 2;
    app->approve_next();  // g0 ok
    app->nav.pos = 0;
    draw(toolkit, *app);
    // Rows: Basic Latin (a, b) first, then Chinese… (g0 g1 g2); 26 high each, spacing 4.
    const ImVec2 latin(side.min_x + 100, side.min_y + 28 + 13);
    const ImVec2 cjk(side.min_x + 100, side.min_y + 28 + 30 + 13);
    click(toolkit, *app, cjk);
    EXPECT_EQ(app->nav.group_filter, 11u);
    EXPECT_EQ(app->current_item_name(), "g1");  // the first not seen yet
    click(toolkit, *app, latin);
    EXPECT_EQ(app->nav.group_filter, 0u);
    EXPECT_EQ(app->current_item_name(), "a");
    EXPECT_EQ(app->nav.back_stack, (std::vector<std::size_t>{2, 0, 3}));  // approve_next pushed 2
    click(toolkit, *app, latin);  // the same group again: no filter, no move
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_EQ(app->current_item_name(), "a");
}

TEST_F(SidePanel, RowTexts) {
    EXPECT_EQ(side_upper_height(800), 448);
    EXPECT_EQ(side_upper_height(300), 220);
    struct Case {
        Entry entry;
        Lang lang;
        const char* text;
        int slot;
    };
    const Case cases[] = {
        {{"fix", "", {}}, Lang::En, "no note", 13},
        {{"fix", "", {Mark{}, Mark{}}}, Lang::En, "2 marks", 20},
        {{"fix", "trop gras", {Mark{}}}, Lang::Fr, "trop gras · 1 repère", 12},
        {{"fix", "serif", {}}, Lang::En, "serif", 12},
    };
    for (const Case& c : cases) {
        const FixRowLine line = fix_row_line(c.lang, &c.entry);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.slot, c.slot) << c.text;
    }
    EXPECT_EQ(group_progress_text(Lang::En, StatusCounts{3, 2, 10}), "5/10 · 2 ⚑");
    EXPECT_EQ(group_progress_text(Lang::Fr, StatusCounts{1200, 0, 1200}), "1\u00A0200/1\u00A0200");
}

}  // namespace
}  // namespace control::testing
