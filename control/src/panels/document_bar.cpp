/*
 * Lays out and draws the top bar left to right: the wordmark, a divider, the menu block and, with
 * a font open, the document tab followed by the mode tabs. document_bar_layout fixes every
 * position from the bar's left edge and the language alone; document_bar paints from that layout.
 * The tab's width, found from its shortened text, decides where the mode tabs start. Commands are
 * gathered as menus first, mode tabs next, and the close request last, although the close button
 * is drawn before the mode tabs.
 */
#include "panels/document_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fonts.h"
#include "ui/icons.h"
#include "ui/menu_entry.h"
#include "ui/path_names.h"
#include "ui/widgets.h"

namespace control {

namespace {

constexpr float k_item_spacing = 2;
constexpr float k_wordmark_size = 15;
// 858.9 × 15 / 128.8 + 0.42 × 15: where "Dizuduz" starts after the eight letters.
constexpr float k_wordmark_word_offset = 106.32718f;
// A tab's width is its text width plus these 44; the same sum decides whether a shortened text
// fits.
constexpr float k_tab_margins = 44;
constexpr FontId k_tab_font = proportional(12.5f);

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// The byte offset after each whole character: ends[k] is where the first k characters end.
std::vector<std::size_t> character_ends(std::string_view text) {
    std::vector<std::size_t> ends{0};
    for (std::size_t at = 0; at < text.size();) {
        auto c = static_cast<unsigned char>(text[at]);
        // The lead byte alone sets the step: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four, capped at the bytes left so a sequence cut off at the end still ends
        // at text.size(). Example: "é" (C3 A9) gives ends {0, 2}.
        at += std::min<std::size_t>(c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4, text.size() - at);
        ends.push_back(at);
    }
    return ends;
}

void menu_block(const DocumentBarView& view, const Rect& block, std::vector<AppCommand>& asked) {
    // One interactive row high, centred on the block.
    if (begin_menu_row(block.min_x, block.centre_y() - ImGui::GetFrameHeight() / 2, block.width())) {
        menu_bar(view.menu, view.toggles, asked);
        end_menu_row();
    }
}

// Draws the tab from `x`; answers its right edge.
float document_tab(const DocumentBarView& view, std::span<const std::string> paths, const Rect& bar, float x,
                   bool& close) {
    const ThemePalette& p = *view.palette;
    // The text's limit comes from the room between x and the bar's right edge; the tab width is
    // then rounded up to a whole point.
    const std::string text = document_tab_text(joined_file_names(paths), document_tab_max_width(bar.max_x - x));
    const float width = std::ceil(text_size(k_tab_font, text).x + k_tab_margins);
    const Rect tab{x, bar.min_y, x + width, bar.max_y};
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(v(tab.min_x, tab.min_y), v(tab.max_x, tab.max_y), p[0]);
    line_rows(painter, tab.min_x, tab.max_x, tab.min_y, p[14], 2);
    line_columns(painter, tab.min_x, tab.min_y, tab.max_y, p[7]);
    line_columns(painter, tab.max_x - 1, tab.min_y, tab.max_y, p[7]);
    paint_text_at(painter, tab.min_x + 14, tab.centre_y(), {0, 1}, text, k_tab_font, p[10], width);

    // An 18 × 18 hit box centred 16 from the tab's right edge, with the 12 × 12 cross inside it.
    const float cx = tab.max_x - 16, cy = tab.centre_y();
    Response button = interact({cx - 9, cy - 9, cx + 9, cy + 9}, "doc-close");
    paint_icon(painter, v(cx - 6, cy - 6), v(cx + 6, cy + 6), IconKind::Cross, p[button.hovered ? 10 : 12]);
    if (button.hovered) {
        ImGui::SetTooltip("%s", tr(view.lang, "Fermer la fonte", "Close the font").data());
    } else if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(v(tab.min_x, tab.min_y), v(tab.max_x, tab.max_y))) {
        // The tab only senses the pointer: a click on it is not the close button's.
        ImGui::SetTooltip("%s", path_lines(paths).c_str());
    }
    // Reported through the flag rather than pushed, so that document_bar can place it after the
    // mode tabs' commands.
    if (button.clicked) close = true;
    return tab.max_x;
}

}  // namespace

DocumentBarLayout document_bar_layout(Lang lang, const Rect& bar) {
    DocumentBarLayout layout;
    float x = bar.min_x + 26;
    // Whole points from here on, so that the divider and the tab's edges fall on pixels.
    const float mark_width = std::round(wordmark_width(k_wordmark_size) + k_wordmark_word_offset + 10);
    layout.wordmark = {x, bar.min_y, x + mark_width, bar.max_y};
    // With bar.min_x = 0: the wordmark starts at 26, the divider sits at 26 + mark_width + 18, and
    // the menu block starts 26 after it.
    x += mark_width + k_item_spacing + 16;
    layout.divider_x = x;
    x += 26;
    const float block = lang == Lang::Fr ? 238 : 196;
    layout.menu_block = {x, bar.min_y, x + block, bar.max_y};
    // The tab starts 22 after the block's end: block start + 260 in French, + 218 in English.
    x += block + k_item_spacing + 20;
    layout.tab_x = x;
    return layout;
}

// Example: 500 available gives max(140, 80) = 140; 1000 gives 580, capped to 300.
float document_tab_max_width(float available) { return std::min(300.0f, std::max(140.0f, available - 420)); }

std::string document_tab_text(std::string_view names, float max_width) {
    auto fits = [&](std::string_view shown) { return text_size(k_tab_font, shown).x + k_tab_margins <= max_width; };
    const std::vector<std::size_t> ends = character_ends(names);
    // Counted in characters, not bytes, so a name is never cut inside a multi-byte character.
    const std::size_t count = ends.size() - 1;
    if (count <= 3 || fits(names)) return std::string(names);
    auto shortened = [&](std::size_t keep) { return std::string(names.substr(0, ends[keep])) + "…"; };
    // Widths grow with the kept characters: the longest base that fits, found by bisection,
    // never shorter than three characters.
    std::size_t lo = 3, hi = count - 1;
    // When even three characters and "…" do not fit, those three are returned anyway.
    if (!fits(shortened(lo))) return shortened(lo);
    while (lo < hi) {
        // Rounded up so that `lo = mid` always moves; the loop ends with lo the most characters
        // that fit. Example: 10 characters give lo 3, hi 9, first mid 6.
        std::size_t mid = (lo + hi + 1) / 2;
        if (fits(shortened(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return shortened(lo);
}

std::vector<AppCommand> document_bar(const DocumentBarView& view, const Rect& bar) {
    std::vector<AppCommand> asked;
    const ThemePalette& p = *view.palette;
    const DocumentBarLayout layout = document_bar_layout(view.lang, bar);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    paint_wordmark(painter, view.logo, p, layout.wordmark.min_x, bar.centre_y() + 7.5f, k_wordmark_size);
    line_columns(painter, layout.divider_x, bar.min_y + 14, bar.max_y - 14, p[8]);
    menu_block(view, layout.menu_block, asked);
    // Without a font the bar ends after the menus, so no mode tab or close command can be asked.
    if (!view.font_paths) return asked;
    bool close = false;
    const float tab_end = document_tab(view, *view.font_paths, bar, layout.tab_x, close);
    // The mode tabs fill from just past the document tab to the bar's right edge.
    mode_tabs(view.tabs, {tab_end + k_item_spacing, bar.min_y, bar.max_x, bar.max_y}, asked);
    if (close) asked.emplace_back(cmd::CloseFont{});
    return asked;
}

}  // namespace control
