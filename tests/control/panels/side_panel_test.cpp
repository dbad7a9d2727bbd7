#include "panels/side_panel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <utility>

#include "control/ui/toolkit_fixture.h"
#include "platform/fonts.h"
#include "ui/frame_layout.h"
#include "ui/theme.h"

namespace control::testing {
namespace {

const Rect k_side = *frame_layout(1380, 880, true).side_panel;

/// A panel over a font of `count` items named g0, g1…, in two styles, every item in the list.
struct Panel {
    ThemePalette palette = theme_palette(Theme::Dark);
    LoadedFont font;
    std::vector<std::size_t> items, visible{0, 1}, fixes;
    SideTab side_tab = SideTab::Fix;
    MainTab main_tab = MainTab::Review;
    std::shared_ptr<CachedOutline> outline = std::make_shared<CachedOutline>();
    std::size_t thumbnails = 0;  ///< the drawings asked for
    std::vector<AppCommand> commands;
    SidePanelView view;

    explicit Panel(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            font.items.emplace_back().name = "g" + std::to_string(i);
            items.push_back(i);
        }
        for (const char* name : {"Light", "Bold"}) {
            FontStyle& style = font.styles.emplace_back();
            style.name = name;
            style.ascender = 800;
            style.descender = -200;
        }
        outline->mesh.vertices = {{0, 0}, {500, 0}, {250, 700}};
        outline->mesh.indices = {0, 1, 2};
        outline->mesh.parts = {{0, 3, 0, 3}};
        view.lang = Lang::En;
        view.palette = &palette;
        view.font = &font;
        view.items = items;
        view.visible_styles = visible;
        view.thumbnail = [this](std::string_view, std::size_t) {
            ++thumbnails;
            return std::shared_ptr<const CachedOutline>(outline);
        };
        view.side_tab = &side_tab;
        view.main_tab = &main_tab;
    }
    void flag(std::vector<std::size_t> positions) {
        fixes = std::move(positions);
        view.fixes = fixes;
    }

    /// One frame of the panel in its place in a 1380 × 880 window, the pointer at `at`;
    /// answers the number of vertices it painted.
    std::size_t draw(Toolkit& toolkit, ImVec2 at = ImVec2(-1, -1), bool down = false) {
        toolkit.frame(
            [&] {
                begin_panel("##side-panel", k_side, palette[2], 0, 0, PanelEdge::Left, palette[7]);
                for (AppCommand& command : side_panel_ui(view, k_side)) commands.push_back(std::move(command));
                end_panel();
            },
            at, down);
        const ImDrawData* data = ImGui::GetDrawData();
        std::size_t vertices = 0;
        for (int i = 0; i < data->CmdListsCount; ++i) vertices += static_cast<std::size_t>(data->CmdLists[i]->VtxBuffer.Size);
        return vertices;
    }
    /// Clicks at `at` after a frame that lays the panel out; answers what the click asked for.
    std::vector<AppCommand> click(Toolkit& toolkit, ImVec2 at) {
        draw(toolkit);
        commands.clear();
        draw(toolkit, at, false);
        draw(toolkit, at, true);
        draw(toolkit, at, false);
        return std::exchange(commands, {});
    }
};

/// The centre of the k-th row of the upper list: below the 28-high tabs, one row every 44.
ImVec2 fix_row(std::size_t k) { return ImVec2(k_side.min_x + 120, k_side.min_y + 28 + 20 + 44 * float(k)); }

TEST(SidePanel, OnlyTheRowsInViewArePaintedWithTheirDrawings) {
    Toolkit toolkit;
    const auto screenful = [&](std::size_t count) {
        Panel panel(count);
        std::vector<std::size_t> all(count);
        std::iota(all.begin(), all.end(), std::size_t(0));
        panel.flag(all);
        panel.draw(toolkit);
        panel.thumbnails = 0;
        const std::size_t vertices = panel.draw(toolkit);
        return std::pair{vertices, panel.thumbnails};
    };
    const auto [forty, forty_drawings] = screenful(40);
    const auto [thousands, thousands_drawings] = screenful(5000);
    // Both lists overflow the view: the painting is that of a screenful either way.
    EXPECT_LT(thousands, forty + forty / 4) << forty << " " << thousands;
    EXPECT_GT(forty_drawings, 0u);
    EXPECT_LT(forty_drawings, 40u);
    EXPECT_EQ(thousands_drawings, forty_drawings);
}

TEST(SidePanel, ARowOrAGroupAsksForItsMove) {
    Toolkit toolkit;
    Panel panel(5);
    panel.flag({1, 3});
    panel.view.current_item = 0;
    EXPECT_EQ(panel.click(toolkit, fix_row(1)), std::vector<AppCommand>{cmd::RevealPosition{3}});
    EXPECT_EQ(panel.click(toolkit, fix_row(0)), std::vector<AppCommand>{cmd::RevealPosition{1}});
    EXPECT_TRUE(panel.click(toolkit, fix_row(2)).empty());  // below the last row

    // The groups tab, from its tab: groups without items have no row, so Basic Latin is
    // followed by the CJK row; 26 high each, spacing 4.
    const float groups_tab = k_side.min_x + text_size(proportional(12.5f), "To fix · 2").x + 24 + 20;
    EXPECT_TRUE(panel.click(toolkit, ImVec2(groups_tab, k_side.min_y + 14)).empty());
    EXPECT_EQ(panel.side_tab, SideTab::Groups);
    panel.view.groups[0] = StatusCounts{1, 0, 2};
    panel.view.groups[11] = StatusCounts{0, 1, 3};
    const ImVec2 latin(k_side.min_x + 100, k_side.min_y + 28 + 13);
    const ImVec2 cjk(k_side.min_x + 100, k_side.min_y + 28 + 30 + 13);
    EXPECT_EQ(panel.click(toolkit, cjk), std::vector<AppCommand>{cmd::PickGroup{11}});
    panel.view.group_filter = 11;
    EXPECT_EQ(panel.click(toolkit, latin), std::vector<AppCommand>{cmd::PickGroup{0}});
}

TEST(SidePanel, StyleRowsToggleTheirStyle) {
    Toolkit toolkit;
    Panel panel(3);
    panel.main_tab = MainTab::Font;
    panel.visible = {1};
    panel.view.visible_styles = panel.visible;
    // The style rows end the lower part, below the font panel: walked down from the tabs,
    // each style's row answers its own index, in order, and nothing else answers.
    std::vector<std::size_t> toggled;
    const float lower = k_side.min_y + side_upper_height(k_side.height()) + 1;
    for (float y = lower + 40; y < k_side.max_y; y += 9) {
        for (const AppCommand& command : panel.click(toolkit, ImVec2(k_side.min_x + 100, y))) {
            const auto* toggle = std::get_if<cmd::ToggleStyleHidden>(&command);
            ASSERT_TRUE(toggle) << y;
            if (toggled.empty() || toggled.back() != toggle->style) toggled.push_back(toggle->style);
        }
    }
    EXPECT_EQ(toggled, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(panel.main_tab, MainTab::Font);
}

TEST(SidePanel, RowTexts) {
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
