/*
 * Checks the status bar's two texts and then its drawing. status_left picks the left part by
 * priority: message, then key legend, then drop prompt. loading_banner builds the right-hand
 * pieces from the font's counts, its measuring and compiling progress, and the unsaved notice. The
 * last test draws the bar at the smallest window size and reads the letters back from the draw
 * list.
 */
#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include "toolkit_fixture.h"
#include "ui/theme.h"

namespace control {
namespace {

// The smallest loaded font: one item, one style shown, 1000 units per em; tests widen it field by
// field.
StatusFont one_glyph_font() {
    StatusFont f;
    f.items = 1;
    f.styles = 1;
    f.visible_styles = 1;
    f.upm = 1000;
    return f;
}

TEST(StatusBar, LeftPartByPriority) {
    StatusBarState state{Lang::En, std::nullopt, std::nullopt};
    // With no font and no message, the left part is the drop prompt in slot 12.
    EXPECT_EQ(status_left(state), (StatusPiece{"Drop a font on the window", 12}));
    state.font = one_glyph_font();
    StatusPiece legend = status_left(state);
    EXPECT_EQ(legend.slot, 12);
    // rfind at position 0 tests that the legend starts with this text.
    EXPECT_EQ(legend.text.rfind("Space approve  ·  X to fix  ·  N note  ·  ", 0), 0u);
    EXPECT_NE(legend.text.find("L joins"), std::string::npos);
    EXPECT_NE(legend.text.find("Ctrl wheel zoom"), std::string::npos);  // the Ctrl key of this desktop
    // With no previous version loaded, the legend has no before/after entry.
    EXPECT_EQ(legend.text.find("A before"), std::string::npos);
    state.message = "Font reloaded";
    // A message outranks the legend and is drawn in slot 10.
    EXPECT_EQ(status_left(state), (StatusPiece{"Font reloaded", 10}));
}

TEST(StatusBar, LegendFollowsModeAndPreviousVersion) {
    StatusBarState state{Lang::Fr, std::nullopt, one_glyph_font()};
    state.font->mode = ReviewMode::Joins;
    state.font->previous_loaded = true;
    const std::string legend = status_left(state).text;
    EXPECT_EQ(legend.rfind("Espace valider  ·  X à corriger", 0), 0u);
    EXPECT_NE(legend.find("L glyphes"), std::string::npos);
    EXPECT_TRUE(legend.ends_with("L glyphes  ·  A avant / après  ·  G filigrane")) << legend;
}

TEST(StatusBar, BannerWithoutAndWithAFont) {
    StatusBarState state{Lang::En, std::nullopt, std::nullopt};
    EXPECT_EQ(loading_banner(state), (std::vector<StatusPiece>{{"Vellumar Dizuduz 1.2.0", 13}}));

    state.font = one_glyph_font();
    EXPECT_EQ(loading_banner(state), (std::vector<StatusPiece>{{"1 glyph · 1 style(s) · UPM 1000", 12}}));

    StatusFont& f = *state.font;
    f.items = 1204;
    f.styles = 3;
    f.visible_styles = 2;
    f.upm = 2048.5;
    f.mode = ReviewMode::Joins;
    f.measured = 1204;  // a third of 2408
    f.compiling = true;
    state.lang = Lang::Fr;
    // French counts group thousands with a no-break space. The progress piece reads 50% because
    // 1204 of 1204 × 2 visible styles are measured, and compiling adds a third piece.
    EXPECT_EQ(loading_banner(state), (std::vector<StatusPiece>{{"1\u00A0204 paires · 3 style(s) · UPM 2048.5", 12},
                                                               {"mesure des jonctions 50%", 14},
                                                               {"préparation du contexte…", 14}}));
    // With every pair measured and compiling over, only the counts piece remains.
    f.measured = 2408;
    f.compiling = false;
    EXPECT_EQ(loading_banner(state).size(), 1u);
    f.items = 0;
    f.mode = ReviewMode::Glyphs;
    // A count of zero keeps the singular noun.
    EXPECT_EQ(loading_banner(state).front().text, "0 glyphe · 3 style(s) · UPM 2048.5");
}

TEST(StatusBar, AnUnsavedReviewIsSaidAtTheRightEndWhateverTheMessage) {
    struct Case {
        const char* what;
        std::optional<StatusFont> font;
        std::string next;  ///< the piece beside the notice
    };
    const Case cases[] = {
        {"without a font", std::nullopt, "Vellumar Dizuduz 1.2.0"},
        {"with a font", one_glyph_font(), "1 glyph · 1 style(s) · UPM 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusBarState state{Lang::En, std::string("Font reloaded"), c.font};
        state.review_unsaved = true;
        const std::vector<StatusPiece> pieces = loading_banner(state);
        ASSERT_EQ(pieces.size(), 2u);
        // The unsaved notice leads the banner in the to-fix colour, while the message keeps the
        // left part.
        EXPECT_EQ(pieces[0], (StatusPiece{"review not saved", k_to_fix}));
        EXPECT_EQ(pieces[1].text, c.next);
        EXPECT_EQ(status_left(state).text, "Font reloaded");
    }
}

// At the smallest window, 980 wide, the whole legend stays in view left of the banner, with a
// previous version loaded (its A and G entries) and a font of four-digit counts, in both
// languages and modes: every letter of both is drawn, and none of the legend's runs under
// the banner.
TEST(StatusBar, TheWholeLegendFitsTheSmallestWindow) {
    testing::Toolkit toolkit(980, 640);
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    const ThemePalette palette = theme_palette(Theme::Dark);
    for (Lang lang : {Lang::Fr, Lang::En}) {
        for (ReviewMode mode : {ReviewMode::Glyphs, ReviewMode::Joins}) {
            SCOPED_TRACE(std::string(lang == Lang::Fr ? "fr" : "en") +
                         (mode == ReviewMode::Joins ? ", joins" : ", glyphs"));
            StatusFont f;
            f.items = 1204;
            f.styles = 12;
            f.visible_styles = 12;
            // Full measurement, so the banner is a single piece, as asserted below.
            f.measured = f.items * f.visible_styles;
            f.mode = mode;
            f.previous_loaded = true;
            const StatusBarState state{lang, std::nullopt, f};
            const std::string legend = status_left(state).text;
            ASSERT_TRUE(legend.ends_with(lang == Lang::Fr ? "G filigrane" : "G outline")) << legend;
            const std::vector<StatusPiece> banner = loading_banner(state);
            ASSERT_EQ(banner.size(), 1u);
            ImDrawList* drawn = nullptr;
            toolkit.frame([&] {
                // The bar spans the window's bottom 24 pixels, from 616 to 640.
                show_status_bar(palette, state, {0, 616, 980, 640});
                drawn = ImGui::FindWindowByName("##status-bar")->DrawList;
            });
            ASSERT_NE(drawn, nullptr);
            std::vector<ImRect> letters = testing::drawn_letters(*drawn);
            const std::size_t in_legend = testing::letters_of(legend);
            // Every letter of both texts must be drawn, so a clipped legend shows as fewer
            // letters.
            ASSERT_EQ(letters.size(), in_legend + testing::letters_of(banner.front().text)) << "letters of the legend cut";
            std::sort(letters.begin(), letters.end(), [](const ImRect& a, const ImRect& b) { return a.Min.x < b.Min.x; });
            // Sorted by left edge, the legend's last letter must end before the banner's first
            // begins.
            EXPECT_LT(letters[in_legend - 1].Max.x, letters[in_legend].Min.x) << "the legend runs under the banner";
            // The banner keeps a 12-pixel margin at the window's right edge.
            EXPECT_LE(letters.back().Max.x, 980 - 12);
        }
    }
}

}  // namespace
}  // namespace control
