/*
 * Widget tests run in a headless `Toolkit` context: each test builds widgets inside frames driven
 * by a scripted pointer, then checks the returned `Response` rectangles, the last item's rect, or
 * the vertices a call adds to the draw list, matched against palette slot colours. Clicks take
 * three frames, so a test carries a flag across frames whenever a widget reports its event in only
 * one of them. `IconGrid` needs only arithmetic and runs without a context, while `ListRow` builds
 * a fresh `Toolkit` for each display width it tries.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <functional>
#include <string>

#include "toolkit_fixture.h"
#include "ui/theme.h"

namespace control {
namespace {

using testing::Toolkit;

// An empty label gives the bare 36 × 24 box; a label adds its text width at proportional 12.5 to
// the same 36.
TEST(IconButton, IsTheLabelWidthPlus36By24) {
    Toolkit toolkit;
    const ThemePalette p = theme_palette(Theme::Dark);
    Response empty, labelled;
    toolkit.frame(Toolkit::in_window([&] {
        empty = icon_button(p, ActionIcon::Export, "", p[3], p[10], 0);
        labelled = icon_button(p, ActionIcon::Export, "Exporter", p[3], p[10], p[7]);
    }));
    EXPECT_EQ(empty.rect.width(), 36);
    EXPECT_EQ(empty.rect.height(), 24);
    EXPECT_FLOAT_EQ(labelled.rect.width(), text_size(proportional(12.5f), "Exporter").x + 36);
}

TEST(IconButton, ReportsAClick) {
    Toolkit toolkit;
    const ThemePalette p = theme_palette(Theme::Light);
    Response r;
    bool clicked = false;
    auto body = Toolkit::in_window([&] {
        r = icon_button(p, ActionIcon::Copy, "Copier", p[3], p[10], 0);
        clicked = clicked || r.clicked;
    });
    // The first frame, with the pointer away, lays the button out so that `r.rect` is known before
    // the click aims at its centre.
    toolkit.frame(body);
    toolkit.click(body, ImVec2(r.rect.centre_x(), r.rect.centre_y()));
    EXPECT_TRUE(clicked);
}

// The side panel's labels wrap at the panel's width: the reason a compilation failed is read
// whole, over several lines, and nothing runs past the panel's edge.
TEST(Labels, ALongSentenceWrapsAtThePanelsWidth) {
    // A 284-point-wide display makes the full-window panel narrow enough that the long reason has
    // to wrap.
    Toolkit toolkit(284, 400);
    const ThemePalette p = theme_palette(Theme::Dark);
    const std::string reason =
        "contexte sans mise en forme : la fonte n'a pas pu être compilée (fontmake: Error: In "
        "'SourceSans3VF-Roman.designspace': Generating fonts from Designspace failed)";
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"muted_label", [&] { muted_label(p, reason); }},
        {"small_label", [&] { small_label(reason, p[11]); }},
    };
    for (const Case& c : cases) {
        float right_edge = 0, content_right = 0, height = 0;
        toolkit.frame(Toolkit::in_window([&] {
            // Taken before drawing: the cursor's x plus the available width is the right edge of
            // the content region the label must stay inside.
            content_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
            c.draw();
            right_edge = ImGui::GetItemRectMax().x;
            height = ImGui::GetItemRectSize().y;
        }));
        EXPECT_LE(right_edge, content_right + 0.5f) << c.name;
        // At least three lines of 11 points each.
        EXPECT_GE(height, 3 * 11.0f) << c.name << ": the sentence takes several lines";
    }
    // A short label keeps one line.
    float height = 0;
    toolkit.frame(Toolkit::in_window([&] {
        muted_label(p, "2 497 glyphes · UPM 1000");
        height = ImGui::GetItemRectSize().y;
    }));
    EXPECT_LT(height, 2 * 11.0f);
}

// A toolkit field is framed in slot 7 at rest, in slot 9 under the pointer and in the accent
// while it is being edited.
TEST(ToolkitStateBorder, AFieldsFrameFollowsItsState) {
    Toolkit toolkit;
    // The toolkit's own style has to be themed for the field to draw with it; `p` is only used to
    // compare colours.
    apply_theme(toolkit.context(), Theme::Dark);
    const ThemePalette p = theme_palette(Theme::Dark);
    std::string text;
    ImVec2 centre;
    auto body = Toolkit::in_window([&] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        ImGui::SetNextItemWidth(170);
        ImGui::InputTextWithHint("##field", "Aller à", &text);
        toolkit_state_border(p);
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    });
    // True when any vertex of the last rendered draw data carries exactly this colour.
    auto painted = [](std::uint32_t colour) {
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i) {
            for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
                if (vertex.col == colour) return true;
            }
        }
        return false;
    };
    // The pointer at (900, 700) is far from the 170-wide field at (100, 100), so these frames show
    // it at rest; they also record `centre` for the later frames.
    toolkit.frame(body, ImVec2(900, 700));
    toolkit.frame(body, ImVec2(900, 700));
    EXPECT_TRUE(painted(p[7]));
    EXPECT_FALSE(painted(p[9]));
    EXPECT_FALSE(painted(p[14]));
    toolkit.frame(body, centre);
    EXPECT_TRUE(painted(p[9]));
    EXPECT_FALSE(painted(p[14]));
    // Clicking makes the field active; the next frame moves the pointer away, so the accent shows
    // editing and not hovering.
    toolkit.click(body, centre);
    toolkit.frame(body, ImVec2(900, 700));
    EXPECT_TRUE(painted(p[14])) << "the field being edited";
}

TEST(ElideToWidth, KeepsWholeCharactersAndEndsWithAnEllipsis) {
    Toolkit toolkit;
    const FontId font = proportional(12.5f);
    const std::string text = "Ééé très long nom de fichier.ttf";
    // At exactly its own width, the text comes back whole.
    EXPECT_EQ(elide_to_width(font, text, text_size(font, text).x), text);
    for (float width : {80.0f, 50.0f, 20.0f, 8.0f}) {
        std::string shown = elide_to_width(font, text, width);
        // "…" is three UTF-8 bytes, so the last three bytes are compared with it and the prefix
        // check leaves them out.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "…") << width;
        EXPECT_EQ(text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a prefix of the text";
        // The bound is never below the ellipsis's own width, because at 8 points the ellipsis may
        // not fit on its own.
        EXPECT_LE(text_size(font, shown).x, std::max(width, text_size(font, "…").x)) << width;
    }
}

TEST(PaintTextAt, TheAlignmentCodeNamesTheAnchoredCorner) {
    Toolkit toolkit;
    const FontId font = proportional(12.5f);
    const ImVec2 size = text_size(font, "Regular");
    struct Case {
        Align align;
        float left, top;
    };
    // With `size` the text's size: {0, 0} puts the top left at (100, 50), {1, 1} puts the centre
    // there, and {2, 2} puts the bottom right there.
    const Case cases[] = {
        {{0, 0}, 100, 50},
        {{1, 1}, 100 - size.x / 2, 50 - size.y / 2},
        {{2, 2}, 100 - size.x, 50 - size.y},
    };
    toolkit.frame(Toolkit::in_window([&] {
        for (const Case& c : cases) {
            Rect box = paint_text_at(ImGui::GetWindowDrawList(), 100, 50, c.align, "Regular", font, 0xFFFFFFFF, 500);
            EXPECT_FLOAT_EQ(box.min_x, c.left);
            EXPECT_FLOAT_EQ(box.min_y, c.top);
            EXPECT_FLOAT_EQ(box.width(), size.x);
        }
    }));
}

TEST(ListRow, ALongTextStopsShortOfTheRightTextAndATightRowStillGetsEightPoints) {
    const ThemePalette p = theme_palette(Theme::Dark);
    const std::string text = "uni0041.alt.ss01.very.long.name.of.a.glyph";
    // The row text is the only thing painted in slot 11: its glyphs' right end.
    auto text_right_end = [&](float width, const char* right, Rect& row, float& right_width) {
        Toolkit toolkit(width, 200);
        right_width = text_size(monospace(11), right).x;
        float end = -1;
        toolkit.frame(Toolkit::in_window([&] {
            ImDrawList* painter = ImGui::GetWindowDrawList();
            // Only the vertices `list_row` adds after this count are scanned.
            int before = painter->VtxBuffer.Size;
            row = list_row(p, false, text, right).rect;
            for (int i = before; i < painter->VtxBuffer.Size; ++i) {
                if (painter->VtxBuffer[i].col == p[11]) end = std::max(end, painter->VtxBuffer[i].pos.x);
            }
        }));
        return end;
    };
    Rect row;
    float right_width = 0;
    float end = text_right_end(300, "1 204", row, right_width);
    EXPECT_EQ(row.height(), 26);
    // The right-hand text ends 10 points inside the row, so it starts its own width before that;
    // the row text must stop at least 12 points short of it, with half a point of slack.
    const float right_left = row.max_x - 10 - right_width;
    EXPECT_GT(end, row.min_x + 10);
    EXPECT_LE(end, right_left - 12 + 0.5f);
    // Far too narrow: the text still gets its minimum room instead of vanishing.
    float tight = text_right_end(60, "1 204", row, right_width);
    EXPECT_GT(tight, row.min_x + 10);
    // At 60 wide, the row text gets no more than 8 points after the 10-point left inset.
    EXPECT_LE(tight, row.min_x + 10 + 8 + 0.5f);
}

TEST(SegmentedTabs, OnlyAClickOnAnotherTabChangesTheSelection) {
    Toolkit toolkit;
    const ThemePalette p = theme_palette(Theme::Dark);
    const std::vector<std::string> labels = {"Revue", "Fonte"};
    std::size_t selected = 0;
    bool changed = false;
    ImVec2 origin;
    auto body = Toolkit::in_window([&] {
        origin = ImGui::GetCursorScreenPos();
        // Accumulated, because a change reported in any one of the click's three frames has to
        // survive until the check.
        changed = segmented_tabs(p, labels, selected) || changed;
    });
    toolkit.frame(body);
    // The first tab is its label's width plus 24; half of that lands on the tab already selected,
    // and 10 past it lands on the second tab.
    const float first = text_size(proportional(12.5f), "Revue").x + 24;
    toolkit.click(body, ImVec2(origin.x + first / 2, origin.y + 14));
    EXPECT_FALSE(changed);
    EXPECT_EQ(selected, 0u);
    toolkit.click(body, ImVec2(origin.x + first + 10, origin.y + 14));
    EXPECT_TRUE(changed);
    EXPECT_EQ(selected, 1u);
}

TEST(IconGrid, FitsTheTwentyUnitGridIntoTheRectangle) {
    // The unit is the rectangle's smaller side over 20: 12 / 20 = 0.6 here. For 30 × 20, the unit
    // is 1 and the 10 spare points split as 5 on each side.
    IconGrid small = icon_grid(ImVec2(0, 0), ImVec2(12, 12));
    EXPECT_FLOAT_EQ(small.unit, 0.6f);
    EXPECT_FLOAT_EQ(small.stroke, 1.0f);
    IconGrid unit = icon_grid(ImVec2(0, 0), ImVec2(20, 20));
    EXPECT_FLOAT_EQ(unit.stroke, 1.4f);
    IconGrid wide = icon_grid(ImVec2(0, 0), ImVec2(30, 20));
    EXPECT_FLOAT_EQ(wide.unit, 1.0f);
    EXPECT_FLOAT_EQ(wide.origin_x, 5.0f);  // centred horizontally
    EXPECT_FLOAT_EQ(wide.origin_y, 0.0f);
}

TEST(PaintIcon, ATransparentColourDrawsNothingAndTheStruckEyeAddsOneStroke) {
    Toolkit toolkit;
    int transparent = -1, eye = 0, struck = 0;
    toolkit.frame(Toolkit::in_window([&] {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        // The number of vertices one paint call adds to the window's draw list.
        auto count = [&](auto paint) {
            int before = painter->VtxBuffer.Size;
            paint();
            return painter->VtxBuffer.Size - before;
        };
        // 0x00FFFFFF has a zero alpha byte, and it must add no vertices at all.
        transparent = count([&] { paint_icon(painter, ImVec2(0, 0), ImVec2(20, 20), IconKind::Eye, 0x00FFFFFF); });
        eye = count([&] { paint_icon(painter, ImVec2(0, 0), ImVec2(20, 20), IconKind::Eye, 0xFFFFFFFF); });
        struck = count([&] { paint_icon(painter, ImVec2(0, 0), ImVec2(20, 20), IconKind::StruckEye, 0xFFFFFFFF); });
        // The reference stroke is a two-point line from (4, 16) to (16, 4) at thickness 1.4; the
        // struck eye must add exactly this many vertices more than the plain eye.
        int line = count([&] { painter->AddPolyline(std::array{ImVec2(4, 16), ImVec2(16, 4)}.data(), 2, 0xFFFFFFFF, 0, 1.4f); });
        EXPECT_EQ(struck, eye + line);
    }));
    EXPECT_EQ(transparent, 0);
    EXPECT_GT(eye, 0);
}

}  // namespace
}  // namespace control
