// Compiled fonts opened together, as the program opens several files named at once:
// the input cut at "%%" lines, each member written as a file whose extension its first
// bytes call for (".woff", ".woff2", else ".ttf"). The styles of several files come
// sorted by weight, then by file; every style is drawn and shaped as the program shapes
// proofing text, with each feature of its file switched on and off, and at the ends of
// each of its file's axes.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shaping/glyph_outline.h"
#include "source/compiled_fonts.h"
#include "source/item_queries.h"

namespace {

constexpr std::size_t k_most_files = 4;
constexpr std::size_t k_most_toggled_features = 8;
constexpr std::size_t k_most_axes = 4;
constexpr std::string_view k_text = "Hamburgefonstiv fi 0123 \xc3\xa9\xc3\x86 \xd8\xa8\xd8\xb3\xd9\x85 \xce\xb1\xcf\x89";

std::string extension_of(std::string_view member) {
    if (member.starts_with("wOFF")) return ".woff";
    if (member.starts_with("wOF2")) return ".woff2";
    return ".ttf";
}

/// A substitution may name a glyph past the font's count: the shaper passes it on, and
/// whatever draws the run finds no glyph there.
void run_is_sound(const std::vector<core::ShapedGlyph>& run, const core::ShapingFont& font,
                  const std::vector<core::AxisSetting>& location = {}) {
    for (const core::ShapedGlyph& g : run) {
        fuzz::check(g.cluster < k_text.size(), "a shaped cluster is past the text");
        core::glyph_outline_at(font, g.glyph_id, location);
    }
}

void shape_file(const control::CompiledFont& file) {
    const core::ShapingFont& font = *file.font;
    run_is_sound(core::shape_text(font, k_text, {}, {}, std::nullopt), font);
    for (std::size_t f = 0; f < std::min(font.features.size(), k_most_toggled_features); ++f)
        for (const bool on : {true, false})
            run_is_sound(core::shape_text(font, k_text, {{font.features[f], on}}, {}, "tr"), font);
    for (std::size_t a = 0; a < std::min(font.axes.size(), k_most_axes); ++a) {
        const core::FontAxis& axis = font.axes[a];
        for (const float end : {axis.min, axis.max}) {
            const std::vector<core::AxisSetting> location{{axis.tag, end}};
            run_is_sound(core::shape_text(font, k_text, {{"kern", false}}, location, std::nullopt), font, location);
        }
    }
}

void styles_are_sorted(const control::LoadedFont& font) {
    for (std::size_t s = 0; s < font.styles.size(); ++s) {
        const control::FontStyle& style = font.styles[s];
        fuzz::check(style.font_index < font.compiled.size(), "a style names a file past the files", style.name);
        if (s == 0 || font.paths.size() < 2) continue;
        const control::FontStyle& before = font.styles[s - 1];
        if (std::isnan(style.weight) || std::isnan(before.weight)) continue;
        fuzz::check(before.weight < style.weight ||
                        (before.weight == style.weight && before.font_index <= style.font_index),
                    "the styles of several files are out of order", before.name + " before " + style.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = fuzz::scratch_folder("compiled_fonts");
    const std::vector<std::string_view> members = fuzz::split_members(fuzz::as_text(data, size));
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < std::min(members.size(), k_most_files); ++i) {
        paths.push_back(folder / fuzz::numbered_name("Fuzz", i + 1, extension_of(members[i])));
        fuzz::write_member(paths.back(), members[i]);
    }
    core::Result<control::LoadedFont> font = control::load_compiled_fonts(paths);
    if (!font) {
        fuzz::check(!font.error().empty(), "compiled fonts that do not open say nothing");
        return 0;
    }
    styles_are_sorted(*font);
    fuzz::draw_items(*font);
    for (const control::CompiledFont& file : font->compiled) shape_file(file);
    for (std::size_t style = 0; style < font->styles.size(); ++style)
        control::shaped_text_width(*font, style, k_text, {{"liga", false}});
    return 0;
}
