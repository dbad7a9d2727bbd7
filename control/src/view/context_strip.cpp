/*
 * Builds and paints the proofing line under each style column. build_context_run chooses the
 * source: a join pair's proof line, otherwise the texts from context_lines, shaped in order until
 * one places the item, otherwise a fallback laid out by advance widths. Each result is a
 * ContextRun whose glyphs carry a target flag. paint_context_run scales the run to fit a StripBox,
 * centres it, and underlines the targets. The helpers in the anonymous namespace build the texts
 * and runs.
 */
#include "view/context_strip.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/fonts.h"
#include "ui/widgets.h"
#include "view/canvas_geometry.h"
#include "view/outline_paint.h"
#include "view/proof_context.h"

namespace control {

namespace {

// Without a dot, find returns npos and substr keeps the whole text.
std::string_view before_first_dot(std::string_view text) { return text.substr(0, text.find('.')); }

MapsChar maps_of(const LoadedFont& font) {
    // The lambda holds a reference to font, so the MapsChar must not outlive it.
    return [&font](std::uint32_t c) { return font_maps_char(font, c); };
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes past the inserted text, so a replacement that contains `from` is not
    // scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The item framed by a letter the font maps, placed by advances without shaping.
ContextRun fallback_run(const LoadedFont& font, const ReviewItem& item, std::size_t style) {
    std::optional<std::string> frame;
    // The first code the font maps becomes the frame letter.
    for (std::uint32_t c : {0x48u, 0x6Eu, 0x6Fu, 0x628u, 0x5D4u}) {
        if (font_maps_char(font, c)) {
            frame = glyph_name_for_char(font, c);
            break;
        }
    }
    std::vector<std::pair<std::string, bool>> sequence;
    if (frame) {
        // The frame letter appears twice on each side, and only the item is a target. With no
        // frame letter, three copies of the item are all targets.
        sequence = {{*frame, false}, {*frame, false}, {item.name, true}, {*frame, false}, {*frame, false}};
    } else {
        sequence = {{item.name, true}, {item.name, true}, {item.name, true}};
    }
    ContextRun run;
    double pen = 0;
    for (auto& [name, target] : sequence) {
        // A name with no advance in the style counts as 0. For example, frame 600 and item 500
        // place glyphs at 0, 600, 1200, 1700 and 2300, for a total advance of 2900.
        const double advance = item_advance(font, name, style).value_or(0);
        run.glyphs.push_back({std::move(name), pen, 0, target});
        pen += advance;
    }
    run.advance = pen;
    return run;
}

// A pair inside its proof line, its three runs tagged; none until the line can be shaped.
std::shared_ptr<const ContextRun> pair_context_run(const LoadedFont& font, std::size_t pair, std::size_t style) {
    const ProofLine line = pair_proof_line(font.joins_state->pairs[pair], maps_of(font));
    const auto shaped = shape_in_style(font, style, line.text, {});
    // A failed shaping gives null here, with no fallback.
    if (!shaped) return nullptr;
    auto run = std::make_shared<ContextRun>();
    for (const NamedGlyph& g : *shaped) {
        // A glyph is a target when its cluster falls in any half-open [first, second) byte range
        // of the pair.
        const bool target = std::any_of(line.pair_ranges.begin(), line.pair_ranges.end(),
                                        [&](const auto& r) { return g.cluster >= r.first && g.cluster < r.second; });
        run->glyphs.push_back({g.name, g.pen_x + g.x_offset, g.y_offset, target});
        run->advance += g.advance;
    }
    return run;
}

// The byte offsets at which the character stands in the text.
std::vector<std::uint32_t> char_offsets(std::string_view text, std::uint32_t c) {
    const std::string one = codes_to_string(std::span(&c, 1));
    std::vector<std::uint32_t> offsets;
    // A code that encodes to nothing yields no offsets.
    if (one.empty()) return offsets;
    for (std::size_t at = text.find(one); at != std::string_view::npos; at = text.find(one, at + one.size())) {
        // These are byte offsets, the unit that build_context_run compares with the shaped
        // clusters.
        offsets.push_back(std::uint32_t(at));
    }
    return offsets;
}

}  // namespace

std::vector<ContextLine> context_lines(const ReviewItem& item, const LoadedFont& font) {
    const MapsChar maps = maps_of(font);
    std::vector<ContextLine> lines;
    // An encoded item gets only its first code's context, marked when the code is a valid scalar
    // value. The early return skips every other line.
    if (!item.codes.empty()) {
        const std::uint32_t c = item.codes.front();
        const auto marker = is_scalar_value(c) ? std::optional<std::uint32_t>(c) : std::nullopt;
        lines.push_back({collect_mapped_chars(proof_context(c), marker, maps), {}});
        return lines;
    }
    const std::string_view piece = before_first_dot(item.suffix());
    if (!item.components.empty()) {
        std::string t = codes_to_string(item.components);
        if (piece == "fina") t = "ب" + t;
        // The ligature parts appear twice, two spaces apart.
        lines.push_back({collect_mapped_chars(t + "  " + t, std::nullopt, maps), {}});
    }
    if (item.base_char && is_scalar_value(*item.base_char)) {
        const std::uint32_t b = *item.base_char;
        if (const auto form = arabic_form_template(piece)) {
            const std::string t1 = replace_all(std::string(*form), "{b}", codes_to_string(std::span(&b, 1)));
            // The second copy swaps one letter of the template for another and follows the first
            // after three spaces.
            const std::string t2 = replace_all(t1, "ب", "س");
            lines.push_back({collect_mapped_chars(t1 + "   " + t2, b, maps), {}});
        }
        if (const auto tag = suffix_feature(item.suffix())) {
            // This line is shaped with the suffix's feature tag turned on.
            lines.push_back({collect_mapped_chars(proof_context(b), b, maps), {{std::string(*tag), true}}});
        }
    }
    return lines;
}

std::vector<ContextGlyph> tag_target_glyphs(std::span<const PlacedGlyph> glyphs, std::string_view item_name) {
    std::vector<ContextGlyph> tagged;
    tagged.reserve(glyphs.size());
    // A glyph is a target only when its name equals the item's name exactly.
    for (const PlacedGlyph& g : glyphs) tagged.push_back({g.name, g.x, g.y, g.name == item_name});
    return tagged;
}

std::shared_ptr<const ContextRun> build_context_run(const LoadedFont& font, std::size_t item, std::size_t style,
                                                    CompileState status) {
    // While pairs exist, an index below their count picks a pair; any other index goes to
    // font.items.
    if (font.joins_state && item < font.joins_state->pairs.size()) return pair_context_run(font, item, style);
    if (item >= font.items.size()) return nullptr;
    const ReviewItem& it = font.items[item];
    // Shaping is tried only in the Ready state; any other state falls straight through to the
    // fallback.
    if (status == CompileState::Ready) {
        for (const ContextLine& line : context_lines(it, font)) {
            // Empty and all-space texts are skipped, since find_first_not_of returns npos for
            // both.
            if (line.text.find_first_not_of(' ') == std::string::npos) continue;
            const auto shaped = shape_in_style(font, style, line.text, line.features);
            if (!shaped) continue;
            // An encoded letter's line frames its character: the target is what the font
            // shaped it into, a positional form (kaf-ar.medi for kaf-ar) as well as the glyph
            // itself. The other lines are built to show the glyph by its name.
            const std::vector<std::uint32_t> at =
                it.codes.empty() ? std::vector<std::uint32_t>{} : char_offsets(line.text, it.codes.front());
            auto run = std::make_shared<ContextRun>();
            bool has_item = false;
            for (const NamedGlyph& g : *shaped) {
                // With offsets, a glyph is a target when its cluster equals one of the character's
                // byte offsets; without them, when its name matches.
                const bool target = at.empty() ? g.name == it.name : std::find(at.begin(), at.end(), g.cluster) != at.end();
                has_item = has_item || target;
                run->glyphs.push_back({g.name, g.pen_x + g.x_offset, g.y_offset, target});
                run->advance += g.advance;
            }
            // A line that places no target is dropped, and the next line is tried.
            if (has_item) return run;
        }
    }
    return std::make_shared<const ContextRun>(fallback_run(font, it, style));
}

void paint_context_run(ImDrawList* painter, const ContextRun& run, const StripBox& box, double ascender,
                       double descender, const ThemePalette& palette, const ContextPaint& paint) {
    const double h = std::max(ascender - descender, 1.0);
    // The fit is the height less 10 of padding, capped by the width less 16. For example, a 200×60
    // box with ascender 800 and descender −200 gives 0.05, and a 2900 advance allows 184/2900 ≈
    // 0.063, so 0.05 stays.
    double s = (box.height - 10) / h;
    const double by_width = (box.width - 16) / std::max(run.advance, 1.0);
    if (std::isnan(s) || (by_width < s)) s = by_width;
    // A scale that is still not finite draws nothing.
    if (!std::isfinite(s)) return;
    const float scale = float(s);
    const float x_start = box.x + box.width / 2 - float(run.advance) * scale / 2;
    // The baseline is 5 of top padding plus the scaled ascender, plus half the unused height: in
    // the example, 5 + 40 + 0 = 45.
    const float baseline = box.top + 5 + float(ascender) * scale + ((box.height - 10) - scale * float(h)) / 2;
    painter->PushClipRect(ImVec2(box.x, box.top), ImVec2(box.x + box.width, box.top + box.height), true);
    for (const ContextGlyph& g : run.glyphs) {
        const bool old = g.target && paint.show_old;
        const std::shared_ptr<const FillMesh> mesh = paint.mesh(g.name, old);
        // A glyph without a mesh is skipped, and the others keep their places.
        if (!mesh) continue;
        // Font y points up and screen y points down, hence the subtraction.
        const Placement at{x_start + float(g.x) * scale, baseline - float(g.y) * scale, scale};
        outline_fill(painter, *mesh, at, palette[old ? 20 : 10]);
        if (g.target) {
            // Each underline is at least 6 wide and sits 2 above the strip's bottom.
            const float w = std::max(float(paint.advance(g.name)) * scale, 6.0f);
            line_rows(painter, at.ox, at.ox + w, box.top + box.height - 2, palette[14], 2);
        }
    }
    painter->PopClipRect();
}

void paint_strip_hairline(ImDrawList* painter, const StripBox& box, const ThemePalette& palette) {
    hairline_above(painter, box.x, box.x + box.width, box.top + 1, palette[6]);
}

void paint_context_waiting(ImDrawList* painter, const StripBox& box, const ThemePalette& palette, Lang lang) {
    paint_text_at(painter, box.x + box.width / 2, box.top + box.height / 2, {1, 1},
                  tr(lang, "contexte en préparation…", "preparing the context…"), monospace(10.5f), palette[13],
                  box.width);
}

}  // namespace control
