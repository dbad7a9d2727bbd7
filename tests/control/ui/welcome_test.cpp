#include "ui/welcome.h"

#include <gtest/gtest.h>

#include "toolkit_fixture.h"
#include "ui/frame_layout.h"

namespace control {
namespace {

TEST(WelcomeColumn, IsClampedAndCentred) {
    WelcomeColumn narrow = welcome_column(Rect{0, 50, 300, 856});
    EXPECT_EQ(narrow.width, 320);
    EXPECT_EQ(narrow.x0, -10);  // overflows the panel on both sides
    WelcomeColumn wide = welcome_column(Rect{0, 50, 1200, 856});
    EXPECT_EQ(wide.width, 760);
    EXPECT_EQ(wide.x0, 220);
    EXPECT_FLOAT_EQ(wide.top, 50 + 0.09f * 806);
    EXPECT_EQ(welcome_column(Rect{0, 0, 1000, 100}).top, 28);
    EXPECT_EQ(welcome_column(Rect{0, 0, 1000, 2000}).top, 84);
}

// Runs the screen in a central panel and clicks at a point; answers the first action seen.
std::optional<AppCommand> click_welcome(Lang lang, const std::vector<std::vector<std::string>>& recent, ImVec2 at) {
    testing::Toolkit toolkit;
    const ThemePalette palette = theme_palette(Theme::Dark);
    const Rect central = frame_layout(1380, 880, false).central;
    std::optional<AppCommand> seen;
    auto body = [&] {
        begin_panel("##central", central, palette[1], 0, 0, PanelEdge::None, 0);
        std::optional<AppCommand> a = welcome_screen(WelcomeState{lang, &palette, recent, {}}, central);
        if (a && !seen) seen = a;
        end_panel();
    };
    toolkit.frame(body);
    toolkit.click(body, at);
    return seen;
}

TEST(WelcomeScreen, TheCardsAskToOpenAFontOrAUfoFolder) {
    const Rect central = frame_layout(1380, 880, false).central;
    const WelcomeColumn col = welcome_column(central);
    // The cards start well below the explanation; 40 below it is inside both in either language.
    const float card_y = col.top + 90 + 80;
    for (Lang lang : {Lang::Fr, Lang::En}) {
        EXPECT_EQ(click_welcome(lang, {}, ImVec2(col.x0 + 40, card_y)), AppCommand{cmd::OpenFontDialog{}});
        EXPECT_EQ(click_welcome(lang, {}, ImVec2(col.x0 + col.width - 40, card_y)),
                  AppCommand{cmd::UfoFolderDialog{}});
    }
    EXPECT_EQ(click_welcome(Lang::Fr, {}, ImVec2(5, 800)), std::nullopt);
}

TEST(WelcomeScreen, OnlyTheFirstSixRecentEntriesAreRows) {
    std::vector<std::vector<std::string>> recent;
    for (int i = 0; i < 8; ++i) recent.push_back({"/fonts/F" + std::to_string(i) + ".ufo"});
    // Find the rows by clicking down the column from below the steps.
    const Rect central = frame_layout(1380, 880, false).central;
    const WelcomeColumn col = welcome_column(central);
    std::vector<std::size_t> rows_hit;
    for (float y = col.top + 300; y < central.max_y; y += 17) {
        const std::optional<AppCommand> a = click_welcome(Lang::En, recent, ImVec2(col.x0 + 50, y));
        const auto* open = a ? std::get_if<cmd::OpenFonts>(&*a) : nullptr;
        if (!open) continue;
        // The row opens its own entry's fonts.
        const auto row = static_cast<std::size_t>(
            std::find(recent.begin(), recent.end(), std::vector<std::string>{open->paths.at(0).string()}) -
            recent.begin());
        ASSERT_EQ(open->paths.size(), 1u);
        if (rows_hit.empty() || rows_hit.back() != row) rows_hit.push_back(row);
    }
    EXPECT_EQ(rows_hit, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace control
