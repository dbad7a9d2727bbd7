#include "panels/pass_panel.h"

#include <gtest/gtest.h>

#include "control/ui/toolkit_fixture.h"
#include "ui/empty_list_card.h"

namespace control {
namespace {

TEST(PassPanelTexts, CountsNounsAndDates) {
    using M = ReviewMode;
    EXPECT_EQ(pass_scope_text(Lang::En, M::Glyphs, 0), "The whole font");
    EXPECT_EQ(pass_scope_text(Lang::Fr, M::Joins, 0), "Toutes les paires");
    EXPECT_EQ(pass_scope_text(Lang::En, M::Glyphs, 2), "The glyphs to fix from pass 2");  // pass 3 names pass 2
    EXPECT_EQ(pass_scope_text(Lang::Fr, M::Joins, 1), "Les paires à corriger de la passe 1");

    EXPECT_EQ(pass_created_line(Lang::En, M::Glyphs, "2026-12-13T21:27:05Z", 1), "created 2026-12-13 · 1 glyph");
    EXPECT_EQ(pass_created_line(Lang::Fr, M::Joins, "2026-12-13", 1234), "créée le 2026-12-13 · 1\u00A0234 paires");
    EXPECT_EQ(created_date("2026-12"), "");
    EXPECT_EQ(created_date("2026-12-1\xC3\xA9"), "");  // the tenth byte starts a character cut by the date
    EXPECT_EQ(created_date("2026-12-13é"), "2026-12-13");

    EXPECT_EQ(pass_status_line(Lang::Fr, StatusCounts{1, 0, 5}), "1 validé · 0 à corriger · 4 à voir");
    EXPECT_EQ(pass_status_line(Lang::Fr, StatusCounts{2, 1, 5}), "2 validés · 1 à corriger · 2 à voir");
    EXPECT_EQ(pass_status_line(Lang::En, StatusCounts{0, 1234, 2000}), "0 approved · 1,234 to fix · 766 to see");

    // The button writes its count in plain digits, the status line with the separator.
    EXPECT_EQ(new_pass_button_label(Lang::En, M::Glyphs, 1234), "New pass (1234 glyphs)");
    EXPECT_EQ(new_pass_button_label(Lang::En, M::Glyphs, 0), "New pass (0 glyph)");
    EXPECT_EQ(new_pass_button_label(Lang::Fr, M::Joins, 1), "Nouvelle passe (1 paire)");

    EXPECT_EQ(change_sentence(Lang::En, M::Glyphs, 0), "No glyph of this pass has changed since this version.");
    EXPECT_EQ(change_sentence(Lang::Fr, M::Joins, 1), "Une paire de la passe a changé depuis cette version.");
    EXPECT_EQ(change_sentence(Lang::En, M::Joins, 1500), "1,500 pairs of this pass have changed since this version.");

    EXPECT_EQ(empty_card_counts(Lang::Fr, StatusCounts{1000, 234, 5000}), "1\u00A0234 / 5\u00A0000 vus · 234 à corriger");
}

// The buttons' commands by a word each, for the tables below.
std::string word_of(const std::optional<AppCommand>& command) {
    if (!command) return "";
    if (std::holds_alternative<cmd::ExportReview>(*command)) return "export";
    if (std::holds_alternative<cmd::ImportReviewDialog>(*command)) return "import";
    if (std::holds_alternative<cmd::CopyFixList>(*command)) return "copy";
    if (std::holds_alternative<cmd::NewPassFromFixes>(*command)) return "pass";
    if (std::holds_alternative<cmd::StopComparing>(*command)) return "stop";
    if (std::holds_alternative<cmd::PreviousVersionDialog>(*command)) return "compare";
    return "another command";
}

// Runs the panel in a side-panel-wide window and clicks at (x, y); the word of its command.
std::string click_panel(const PassPanelState& state, float x, float y, float width = 284) {
    testing::Toolkit toolkit;
    const ThemePalette palette = theme_palette(Theme::Dark);
    std::string seen;
    auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 880));
        ImGui::Begin("side", nullptr, ImGuiWindowFlags_NoDecoration);
        const std::string word = word_of(pass_panel(palette, state));
        if (!word.empty() && seen.empty()) seen = word;
        ImGui::End();
    };
    toolkit.frame(body);
    toolkit.click(body, ImVec2(x, y));
    return seen;
}

/// The words met clicking along a line, each run of the same word once.
std::vector<std::string> words_along(const PassPanelState& state, bool vertical, float at, float to,
                                     float width = 284) {
    std::vector<std::string> words;
    for (float t = 0; t < to; t += 6) {
        const std::string w = vertical ? click_panel(state, at, t, width) : click_panel(state, t, at, width);
        if (!w.empty() && (words.empty() || words.back() != w)) words.push_back(w);
    }
    return words;
}

/// The y of the first click down the left column that gives the word.
float row_of(const PassPanelState& state, const std::string& word, float width = 284) {
    for (float y = 0; y < 700; y += 3)
        if (click_panel(state, 30, y, width) == word) return y;
    return -1;
}

TEST(PassPanel, ButtonsNameTheirAction) {
    Pass pass;
    pass.created = "2026-12-13T21:27:05Z";
    PassPanelState state;
    state.lang = Lang::En;
    state.pass = &pass;
    state.counts = StatusCounts{1, 2, 10};
    EXPECT_EQ(words_along(state, true, 30, 700), (std::vector<std::string>{"export", "pass", "compare"}));
    const float export_y = row_of(state, "export");
    EXPECT_EQ(words_along(state, false, export_y, 284), (std::vector<std::string>{"export", "import", "copy"}));
    // In a narrower panel the export row wraps: Copy the list goes to a line of its own.
    const float narrow_y = row_of(state, "export", 200);
    EXPECT_EQ(words_along(state, false, narrow_y, 200, 200), (std::vector<std::string>{"export", "import"}));
    EXPECT_EQ(words_along(state, true, 30, 700, 200), (std::vector<std::string>{"export", "copy", "pass", "compare"}));

    // With a previous version, Stop comparing stands beside Compare with….
    pass.before = {"/data/versions/x-passe2/1/Font.ufo"};
    state.changed = 3;
    const float compare_y = row_of(state, "compare");
    EXPECT_EQ(words_along(state, false, compare_y, 284), (std::vector<std::string>{"compare", "stop"}));
}

}  // namespace
}  // namespace control
