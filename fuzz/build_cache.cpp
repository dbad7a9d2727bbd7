// A kept build in a cache folder of this target's own: the bytes kept as a compiled font
// (keep_build) and found again (find_kept_build), and the bytes as a kept file of their own,
// header and all. What is found is the font kept, byte for byte, and only a font that
// loads is found; a kept file that is not found is gone. The font found then serves a
// small source as its compiled context, as a build found in the cache does.
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "compile/build_cache.h"
#include "fuzz_support.h"
#include "shaping/shaping_font.h"
#include "source/compile_slot.h"
#include "source/item_queries.h"
#include "source/load_font.h"

namespace {

constexpr std::string_view k_kept_magic = "VLMRKEPT";
constexpr std::size_t k_kept_header = k_kept_magic.size() + 32;

const std::filesystem::path& cache_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path& home = fuzz::scratch_folder("build_cache");
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
        const std::optional<std::filesystem::path> path = core::build_cache_path();
        fuzz::check(path && path->parent_path() == home, "the cache folder is not the target's own");
        return *path;
    }();
    return folder;
}

core::BuildKey key_of(std::uint8_t n) {
    core::BuildKey key{};
    key.fill(n);
    return key;
}

std::filesystem::path kept_file(const core::BuildKey& key) {
    return cache_folder() / (core::build_key_text(key) + ".ttf");
}

/// The source whose context the found font becomes: read once, its compile slot replaced
/// for each input.
control::LoadedFont& source() {
    static control::LoadedFont font = [] {
        core::Result<control::LoadedFont> loaded =
            control::load_font({fuzz::fixtures_folder() / "ufo/Basic3.ufo"}, false);
        fuzz::check(loaded.ok(), "the source fixture does not open", loaded ? "" : loaded.error());
        return std::move(*loaded);
    }();
    return font;
}

void shape_with_context(const core::FontBytes& bytes) {
    core::Result<core::ShapingFont> shaping = core::load_shaping_font(core::FontBytes(bytes));
    fuzz::check(shaping.ok(), "a found build does not load", shaping ? "" : shaping.error());
    control::LoadedFont& font = source();
    auto context = std::make_shared<const control::CompiledContext>(control::VariableContext{std::move(*shaping)});
    font.compile = std::make_shared<control::CompileSlot>(control::CompileOutcome{context});
    for (std::size_t style = 0; style < font.styles.size(); ++style) {
        for (const bool liga : {true, false}) {
            const auto run = control::shaped_text_width(font, style, "abc cab Bb", {{"liga", liga}});
            fuzz::check(run.has_value(), "a found build gives no shaping context");
        }
    }
    fuzz::draw_items(font);
}

/// Kept under its key and found again: the same bytes exactly when the font loads.
void kept_and_found(const core::FontBytes& bytes) {
    const core::BuildKey key = key_of(1);
    core::keep_build(key, bytes);
    const bool loads = core::load_shaping_font(core::FontBytes(bytes)).ok();
    const std::optional<core::FontBytes> found = core::find_kept_build(key);
    fuzz::check(found.has_value() == loads, loads ? "a kept build is not found" : "a build that does not load is found");
    if (!found) {
        fuzz::check(!std::filesystem::exists(kept_file(key)), "a kept build that does not load stays");
        return;
    }
    fuzz::check(*found == bytes, "a found build differs from the one kept");
    shape_with_context(*found);
}

/// The bytes as a kept file themselves: found only as the font after their header.
void raw_entry(std::string_view file) {
    const core::BuildKey key = key_of(2);
    fuzz::write_member(kept_file(key), file);
    const std::optional<core::FontBytes> found = core::find_kept_build(key);
    if (!found) {
        fuzz::check(!std::filesystem::exists(kept_file(key)), "a damaged kept file stays");
        return;
    }
    fuzz::check(file.size() > k_kept_header && file.starts_with(k_kept_magic), "a file without the header is found");
    const std::string_view font = file.substr(k_kept_header);
    fuzz::check(std::equal(found->begin(), found->end(), font.begin(), font.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }),
                "a found build is not the kept file's font");
    shape_with_context(*found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    raw_entry(fuzz::as_text(data, size));
    kept_and_found(core::FontBytes(data, data + size));
    return 0;
}
