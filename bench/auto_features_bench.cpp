// The automatic feature block of a large font: every naming convention over thousands of glyphs.
#include <benchmark/benchmark.h>

#include <string>

#include "collide/feature_composition.h"
#include "features/auto_features.h"
#include "glyphdata/glyph_names.h"
#include "model/font.h"

namespace {

using namespace core;

// Appends the glyph without touching the index; large_font rebuilds the glyph index once at the
// end rather than after every glyph.
void add(Font& font, std::string name, std::optional<std::uint32_t> cp = std::nullopt) {
    font.glyphs.push_back(new_glyph(std::move(name), cp));
}

/// About 9,000 glyphs: Latin with its precomposed letters, Greek and Cyrillic,
/// each letter with small capital, alternates, stylistic sets and positional
/// forms, every two-letter lowercase ligature, figures in every style.
Font large_font() {
    Font font = default_font();
    std::vector<std::string> letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.emplace_back(1, c);
    for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
    for (const std::string& l : letters) add(font, l, static_cast<std::uint32_t>(l[0]));
    // These 112 combining marks are added with code points but are not bases, so they get no
    // suffixed variants.
    for (std::uint32_t cp = 0x0300; cp <= 0x036F; ++cp) add(font, glyph_name_for_codepoint(cp), cp);
    std::vector<std::string> bases = letters;
    // These four ranges give 400, 256, 57 and 64 code points, so bases ends with 52 letters plus
    // 777 names, 829 in all.
    for (auto [lo, hi] : {std::pair<std::uint32_t, std::uint32_t>{0x00C0, 0x024F}, {0x1E00, 0x1EFF}, {0x0391, 0x03C9},
                          {0x0410, 0x044F}}) {
        for (std::uint32_t cp = lo; cp <= hi; ++cp) {
            std::string name = glyph_name_for_codepoint(cp);
            add(font, name, cp);
            bases.push_back(std::move(name));
        }
    }
    for (const std::string& b : bases)
        for (const char* suffix : {".sc", ".alt1", ".alt2", ".ss01", ".ss02", ".init", ".fina"}) add(font, b + suffix);
    for (char x = 'a'; x <= 'z'; ++x)
        for (char y = 'a'; y <= 'z'; ++y) add(font, std::string(1, x) + "_" + std::string(1, y));
    const char* figures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    // Each figure adds itself with its digit's code point plus seven suffixed forms, 80 glyphs
    // over the ten.
    for (int i = 0; i < 10; ++i) {
        add(font, figures[i], static_cast<std::uint32_t>('0' + i));
        for (const char* suffix : {".numr", ".dnom", ".osf", ".tf", ".tosf", ".sups", ".sinf"})
            add(font, std::string(figures[i]) + suffix);
    }
    for (const char* name : {"fraction", "slash", "ordfeminine", "ordmasculine"}) add(font, name);
    font.fixes = {{"f", "i", FixKind::Ligature}, {"T", "h", FixKind::Alternate}};
    add(font, "T.short");
    font.axes = {Axis{"wght", "Weight", 100, 400, 900, {}}};
    font.auto_features = true;
    // Must come after the last add, including T.short, or lookups by name miss the glyphs added
    // since.
    rebuild_glyph_index(font);
    return font;
}

const Font& shared_font() {
    // Built once on first use, so the large build stays outside every timed loop and both
    // benchmarks share it.
    static const Font font = large_font();
    return font;
}

void BM_GenerateAutoFeatures(benchmark::State& state) {
    const Font& font = shared_font();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = generate_auto_features(font, "\n");
        // Only the last iteration's size survives, reported as the bytes counter.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["glyphs"] = static_cast<double>(font.glyphs.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateAutoFeatures)->Unit(benchmark::kMillisecond);

void BM_ComposeFeatureText(benchmark::State& state) {
    const Font& font = shared_font();
    for (auto _ : state) {
        state.PauseTiming();
        // Copied with the timer paused so each iteration composes from the same unmodified font
        // and the copy's cost is not counted.
        Font copy = font;
        state.ResumeTiming();
        compose_feature_text(copy);
        benchmark::DoNotOptimize(copy.features);
    }
}
BENCHMARK(BM_ComposeFeatureText)->Unit(benchmark::kMillisecond);

}  // namespace
