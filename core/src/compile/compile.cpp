/*
 * Chooses between one variable build of the whole font and a build of a single master.
 * compile_font runs the interpolation check first and passes a compatible font with axes and
 * several masters to run_compiler whole. Any other font goes through compile_master, which
 * compiles a font already in single-master shape as it is, and otherwise a reduced copy from
 * single_master_font. The other helpers format the failure and fallback texts and compare compiler
 * failures once their build folder paths are cut down.
 */
#include "compile/compile.h"

#include <algorithm>
#include <iostream>

#include "compile/compiler_process.h"
#include "model/location.h"

namespace core {

namespace {

/// The reason a compiler failure gives, after its phase, with every path into a build
/// folder cut to its file's name: each master's copy of the same feature code is
/// another file in another folder.
std::string compiler_fault(std::string_view text) {
    // Only the text after the first " failed: " is compared; without that marker the whole text is
    // kept.
    constexpr std::string_view phase = " failed: ";
    if (const std::size_t at = text.find(phase); at != std::string_view::npos) text.remove_prefix(at + phase.size());
    std::string out;
    // Each pass copies the text up to the next folder prefix and keeps the prefix itself. It then
    // jumps to the file name after the last slash before the path ends at a colon, quote, space or
    // newline. So "/tmp/vellumar-build-12-3-x/a.ufo/features.fea:4" becomes
    // "/tmp/vellumar-build-features.fea:4". The prefix holds none of those stop characters, so
    // each pass moves forward.
    for (std::size_t at = 0;;) {
        const std::size_t folder = text.find(k_build_folder_prefix, at);
        if (folder == std::string_view::npos) return out.append(text.substr(at));
        const std::size_t end = std::min(text.find_first_of(":'\" \n", folder), text.size());
        const std::size_t name = text.rfind('/', end);
        out.append(text.substr(at, folder - at)).append(k_build_folder_prefix);
        at = name != std::string_view::npos && name > folder ? name + 1 : end;
    }
}

}  // namespace

bool same_compiler_fault(std::string_view a, std::string_view b) { return compiler_fault(a) == compiler_fault(b); }

std::string uninterpolable_message(const std::vector<IncompatibleGlyph>& glyphs) {
    std::string text = std::to_string(glyphs.size()) + " glyphe(s) non interpolable(s) : ";
    // At most eight glyphs are named. With 10, the text gives the count 10, then the first eight
    // with their reasons, then an ellipsis.
    const std::size_t shown = std::min<std::size_t>(glyphs.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += glyphs[i].name + " (" + glyphs[i].reason + ")";
    }
    if (glyphs.size() > shown) text += "…";
    return text;
}

std::string variable_fallback_line(std::string_view reason) {
    return "compilation variable abandonnée, une fonte par master à la place : " + std::string(reason);
}

void report_variable_fallback(std::string_view reason) { std::cerr << variable_fallback_line(reason) << '\n'; }

Font single_master_font(const Font& font, std::string_view master_id) {
    Font copy = font;
    if (copy.masters.empty()) return copy;
    const Master* chosen = find_master(copy, master_id);
    // An id that finds no master keeps a copy of the first master, and reduce_to_master is then
    // not called.
    Master kept = chosen ? *chosen : copy.masters.front();
    // This runs before the location is cleared just below, since it is given that location.
    if (chosen) reduce_to_master(copy, kept.location);
    kept.location.clear();
    copy.axes.clear();
    copy.instances.clear();
    // A glyph keeps only the kept master's layer; a glyph without one is left with no layers.
    for (Glyph& glyph : copy.glyphs) {
        auto it = glyph.layers.find(kept.id);
        if (it == glyph.layers.end()) {
            glyph.layers.clear();
        } else {
            Layer layer = std::move(it->second);
            glyph.layers.clear();
            glyph.layers.emplace(kept.id, std::move(layer));
        }
    }
    copy.masters = {std::move(kept)};
    rebuild_glyph_index(copy);
    return copy;
}

bool is_single_master_font(const Font& font, std::string_view master_id) {
    if (font.masters.size() != 1) return false;
    const Master& master = font.masters.front();
    if (master.id != master_id || !master.location.empty()) return false;
    if (!font.axes.empty() || !font.instances.empty() || !font.rules.empty()) return false;
    // A glyph with no layers counts as reduced, because single_master_font leaves such glyphs that
    // way.
    return std::all_of(font.glyphs.begin(), font.glyphs.end(), [&](const Glyph& glyph) {
        return glyph.layers.empty() || (glyph.layers.size() == 1 && glyph.layers.begin()->first == master_id);
    });
}

Result<FontBytes> compile_master(const Font& font, std::string_view master_id, CompileCancel* cancel) {
    // A large one-master source is the common case: its copy would cost as much memory again.
    if (is_single_master_font(font, master_id)) return run_compiler(font, cancel);
    return run_compiler(single_master_font(font, master_id), cancel);
}

Result<FontBytes> compile_font(const Font& font, CompileCancel* cancel) {
    if (font.masters.empty()) return fail("la fonte n'a aucun master à compiler");
    // A single incompatible exported glyph fails the whole build before the compiler runs.
    if (!font.axes.empty() && font.masters.size() >= 2) {
        std::vector<IncompatibleGlyph> failures = find_uninterpolable_glyphs(font);
        if (!failures.empty()) return fail(uninterpolable_message(failures));
        return run_compiler(font, cancel);
    }
    // A font with no axis, or with an axis but only one master, builds its first master alone.
    return compile_master(font, font.masters.front().id, cancel);
}

}  // namespace core
