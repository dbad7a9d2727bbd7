#include "panels/item_bar.h"

#include <gtest/gtest.h>

#include "../ui/toolkit_fixture.h"
#include "platform/fonts.h"
#include "ui/theme.h"

namespace control {
namespace {

using testing::Toolkit;

constexpr Rect k_bar{0, 800, 1380, 844};

struct Bar {
    ThemePalette palette = theme_palette(Theme::Dark);
    std::string draft;
    bool focus = false;
    ItemBarView view;
    ItemBarAnswer last;

    explicit Bar(bool flagged = false) {
        view.lang = Lang::En;
        view.palette = &palette;
        view.flagged = flagged;
        view.note_draft = &draft;
        view.focus_note = &focus;
    }
    std::function<void()> body() {
        return Toolkit::in_window([this] {
            ItemBarAnswer answer = item_bar(view, k_bar);
            if (answer.word) last.word = answer.word;
            last.note_changed |= answer.note_changed;
        });
    }
};

TEST(ItemBar, EachControlAnswersItsWordFlaggedOrNot) {
    // The buttons from the left: Previous, then To fix; the approve button ends the bar.
    const auto fix_x = [] { return k_bar.min_x + 12 + text_size(proportional(12.5f), "Previous").x + 36 + 8 + 20; };
    struct Case {
        const char* word;
    };
    const Case cases[] = {{"back"}, {"fix"}, {"next"}};
    for (const bool flagged : {false, true}) {
        for (const Case& c : cases) {
            Toolkit toolkit;
            const std::string_view word = c.word;
            const float x = word == "back" ? k_bar.min_x + 30 : word == "fix" ? fix_x() : k_bar.max_x - 30;
            Bar bar(flagged);
            const auto body = bar.body();
            toolkit.frame(body);
            toolkit.click(body, ImVec2(x, k_bar.centre_y()));
            EXPECT_EQ(bar.last.word, c.word) << "flagged " << flagged << " at " << x;
            EXPECT_FALSE(bar.last.note_changed);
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
    toolkit.frame(body);
    EXPECT_FALSE(bar.focus) << "the request is taken once";
    toolkit.frame(body);
    ImGui::GetIO().AddInputCharactersUTF8("trop gras");
    toolkit.frame(body);
    EXPECT_EQ(bar.draft, "trop gras");
    EXPECT_TRUE(bar.last.note_changed);
    EXPECT_FALSE(bar.last.word);
}

}  // namespace
}  // namespace control
