/*
 * Drives item_bar frame by frame through a toolkit fixture and checks the commands it returns. Bar
 * owns the palette, the note draft and the focus flag that its view points to. body() wraps one
 * item_bar call in a window and appends each frame's commands to asked. The tests click at
 * computed points and type into the note field.
 */
#include "panels/item_bar.h"

#include <gtest/gtest.h>

#include "../ui/toolkit_fixture.h"
#include "platform/fonts.h"
#include "ui/theme.h"

namespace control {
namespace {

using testing::Toolkit;

// A strip 44 high, starting at y 800 and spanning the 1380-wide window.
constexpr Rect k_bar{0, 800, 1380, 844};

struct Bar {
    ThemePalette palette = theme_palette(Theme::Dark);
    std::string draft;
    bool focus = false;
    ItemBarView view;
    std::vector<AppCommand> asked;  ///< every frame's commands, in order

    // view keeps pointers to this object's own members, so a copied or moved Bar would still write
    // into the original.
    explicit Bar(bool flagged = false) {
        view.lang = Lang::En;
        view.palette = &palette;
        view.flagged = flagged;
        view.note_draft = &draft;
        view.focus_note = &focus;
    }
    // The lambda captures this, so the Bar must outlive the function it returns.
    std::function<void()> body() {
        return Toolkit::in_window([this] {
            for (AppCommand& c : item_bar(view, k_bar)) asked.push_back(std::move(c));
        });
    }
};

TEST(ItemBar, EachControlAnswersItsCommandFlaggedOrNot) {
    // The buttons from the left: Previous, then To fix; the approve button ends the bar.
    const auto fix_x = [] { return k_bar.min_x + 12 + text_size(proportional(12.5f), "Previous").x + 36 + 8 + 20; };
    struct Case {
        const char* word;
        AppCommand asked;
    };
    const Case cases[] = {{"back", cmd::StepBack{}}, {"fix", cmd::ToggleFix{}}, {"next", cmd::ApproveNext{}}};
    for (const bool flagged : {false, true}) {
        for (const Case& c : cases) {
            Toolkit toolkit;
            const std::string_view word = c.word;
            // Back is clicked 30 from the left edge (x 30), approve 30 from the right (x 1350).
            const float x = word == "back" ? k_bar.min_x + 30 : word == "fix" ? fix_x() : k_bar.max_x - 30;
            Bar bar(flagged);
            const auto body = bar.body();
            // The first frame lays out the controls, so the click in the next frame has something
            // to hit.
            toolkit.frame(body);
            toolkit.click(body, ImVec2(x, k_bar.centre_y()));
            EXPECT_EQ(bar.asked, std::vector<AppCommand>{c.asked}) << "flagged " << flagged << " at " << x;
        }
    }
}

TEST(ItemBar, TheNoteFieldTakesTheKeyboardWhenAskedAndSaysWhatWasTyped) {
    Toolkit toolkit;
    Bar bar;
    const auto body = bar.body();
    toolkit.frame(body);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "no field holds the keyboard unasked";
    bar.focus = true;
    // This frame takes the focus request and clears the flag; one more frame follows before
    // typing, so the field is active when the characters come.
    toolkit.frame(body);
    EXPECT_FALSE(bar.focus) << "the request is taken once";
    toolkit.frame(body);
    ImGui::GetIO().AddInputCharactersUTF8("trop gras");
    toolkit.frame(body);
    EXPECT_EQ(bar.draft, "trop gras");
    EXPECT_EQ(bar.asked, std::vector<AppCommand>{cmd::CommitNote{}}) << "the note is kept, and nothing else asked";
}

}  // namespace
}  // namespace control
