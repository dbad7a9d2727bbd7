/*
 * Checks the texts of the strip that compares an item with its previous pass, the strip's chips,
 * and the font panel's summary lines. The text functions are checked by their strings. The chips
 * are driven through the test toolkit, which draws the strip inside a window each frame and clicks
 * at screen points, while the strip writes its two switches back through references.
 */
#include "view/comparison_strip.h"

#include <gtest/gtest.h>

#include "../ui/toolkit_fixture.h"
#include "panels/font_panel.h"

namespace control {
namespace {

TEST(ComparisonStrip, PreviousPassTexts) {
    const Entry fix{"fix", "", {Mark{1, 2, "", "pointe"}}};
    const Entry ok{"ok", "", {}};
    const Entry odd{"later", "", {Mark{1, 2, "", ""}, Mark{3, 4, "", "b"}}};
    // The status word picks the line: "fix" is flagged, "ok" is approved, and any other word or no
    // entry reads as not seen. Dashed marks are numbered from 1, each followed by its text if it
    // has one, and joined with " · ".
    EXPECT_EQ(previous_pass_line(Lang::En, &fix, 1), "Flagged in pass 1");
    EXPECT_EQ(previous_pass_line(Lang::Fr, &ok, 2), "Validé en passe 2");
    EXPECT_EQ(previous_pass_line(Lang::En, &odd, 1), "Not seen in pass 1");
    EXPECT_EQ(previous_pass_line(Lang::Fr, nullptr, 1), "Pas vu en passe 1");
    EXPECT_EQ(dashed_marks_text(Lang::En, &fix), "dashed mark: 1 pointe");
    EXPECT_EQ(dashed_marks_text(Lang::Fr, &odd), "repères en pointillés : 1 · 2 b");
    EXPECT_EQ(dashed_marks_text(Lang::En, &ok), "");
    EXPECT_FALSE(comparison_strip_shown(0, false));
    EXPECT_TRUE(comparison_strip_shown(0, true));
    EXPECT_TRUE(comparison_strip_shown(1, false));
}

TEST(ComparisonStrip, ChipsToggleTheSwitches) {
    Review review;
    review.passes.resize(2);
    review.passes[0].st["a"] = Entry{"fix", "trop gras", {}};
    const ComparisonStripState state{&review, 1, "a", true, Lang::En};
    const ThemePalette palette = theme_palette(Theme::Dark);
    bool show_old = false;
    bool ghost = false;
    float next_y = 0;
    testing::Toolkit toolkit;
    auto body = testing::Toolkit::in_window(
        [&] { next_y = comparison_strip(ImGui::GetWindowDrawList(), palette, state, 0, 100, 1000, show_old, ghost); });
    toolkit.frame(body);
    // The strip starts at y 100 and returns 146 as the next free row, so the clicks at y 117 fall
    // inside it.
    EXPECT_EQ(next_y, 146);
    // The ghost chip is the rightmost, ending 8 before the strip's right edge.
    toolkit.click(body, ImVec2(1000 - 8 - 10, 117));
    EXPECT_TRUE(ghost);
    EXPECT_FALSE(show_old);
    // A click at x 800 comes between the two clicks on the ghost chip, and the second of those
    // clears the switch again.
    toolkit.click(body, ImVec2(1000 - 200, 117));
    toolkit.click(body, ImVec2(1000 - 8 - 10, 117));
    EXPECT_FALSE(ghost);
    // The show-old chip sits left of the ghost chip.
    float left_of_ghost = 1000 - 8 - ImGui::CalcTextSize("Previous outline (G)").x - 20;
    // The point is the ghost label's width plus 20 left of the ghost chip's end, which lies 8
    // before the right edge.
    toolkit.click(body, ImVec2(left_of_ghost, 117));
    EXPECT_TRUE(show_old);
}

TEST(FontPanel, Texts) {
    // French groups thousands with a no-break space, and a UPM that is not whole keeps its
    // fraction.
    EXPECT_EQ(font_size_line(Lang::Fr, 1234, 1000), "1\u00A0234 glyphes · UPM 1000");
    EXPECT_EQ(font_size_line(Lang::En, 1, 2048.5), "1 glyphs · UPM 2048.5");
    EXPECT_EQ(shaping_context_line(Lang::En, {CompileState::Pending, ""}), "context: compiling…");
    EXPECT_EQ(shaping_context_line(Lang::Fr, {CompileState::Ready, ""}), "contexte : mise en forme OpenType");
    // A failed compile shows its message when there is one, and a generic line when the message is
    // empty.
    EXPECT_EQ(shaping_context_line(Lang::En, {CompileState::Failed, "boom"}), "context without shaping: boom");
    EXPECT_EQ(shaping_context_line(Lang::En, {CompileState::Failed, ""}), "context: glyphs placed without shaping");
}

}  // namespace
}  // namespace control
