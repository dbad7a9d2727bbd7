/*
 * Writes the font panel's header lines: the family, each file name with its full path as tooltip,
 * the glyph count and UPM, the pair count in joins mode, and the shaping context. The context is
 * read from the compilation status polled each time the panel is drawn, so that line follows the
 * background compilation as it moves on.
 */
#include "panels/font_panel.h"

#include <imgui.h>

#include <charconv>
#include <cmath>

#include "base/data_dir.h"
#include "source/background_compile.h"
#include "ui/menu_entry.h"
#include "ui/panel_text.h"
#include "ui/widgets.h"

namespace control {

namespace {

/// The shortest decimal text that reads back to the value, without a fraction for a
/// whole number (1000, not 1000.0).
std::string shortest_number(double v) {
    char buf[32];
    // to_chars with no format gives the shortest text that reads back to the same double; 32 bytes
    // hold any such text.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

std::string font_size_line(Lang lang, std::size_t glyphs, double upm) {
    std::string text = format_count(glyphs, lang);
    text += tr(lang, " glyphes · UPM ", " glyphs · UPM ");
    // Example: 1000 gives "1000", 2048.5 gives "2048.5".
    text += shortest_number(upm);
    return text;
}

std::string shaping_context_line(Lang lang, const CompileStatus& status) {
    switch (status.state) {
    case CompileState::Pending:
        return std::string(tr(lang, "contexte : compilation en cours…", "context: compiling…"));
    case CompileState::Ready:
        return std::string(tr(lang, "contexte : mise en forme OpenType", "context: OpenType shaping"));
    case CompileState::Failed:
        break;
    }
    // A failure without a message reads as glyphs placed without shaping; with one, the message
    // follows the prefix.
    if (status.message.empty())
        return std::string(tr(lang, "contexte : glyphes posés sans mise en forme", "context: glyphs placed without shaping"));
    return std::string(tr(lang, "contexte sans mise en forme : ", "context without shaping: ")) + status.message;
}

void font_panel(const ThemePalette& palette, const LoadedFont& font, Lang lang, ReviewMode mode) {
    section_heading(palette, font.family);
    for (const auto& path : font.paths) {
        muted_label(palette, path_text(path.filename()));
        tooltip_if_hovered(path_text(path));
    }
    // In joins mode the glyph count is the joins state's glyph items when that state exists;
    // otherwise it is the font's items.
    const std::size_t glyphs =
        mode == ReviewMode::Joins && font.joins_state ? font.joins_state->glyph_items.size() : font.items.size();
    muted_label(palette, font_size_line(lang, glyphs, font.upm));
    if (mode == ReviewMode::Joins) {
        muted_label(palette, format_count(font.items.size(), lang) +
                                 std::string(tr(lang, " paires de liaison", " join pairs")));
    }
    muted_label(palette, shaping_context_line(lang, poll_compile_status(font)));
    // The panel ends on the "Styles" heading, the same word in both languages.
    section_heading(palette, "Styles");
}

}  // namespace control
