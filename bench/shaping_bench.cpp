// Compiled fonts: outlines of every glyph at a location, shaping, WOFF and WOFF2 decoding, loading.
//
// Goal in words: drawing a whole variable font at one location takes a few
// microseconds a glyph, and a proofing line shapes in well under a millisecond.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "io/file_bytes.h"
#include "shaping/font_queries.h"
#include "shaping/glyph_names.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "woff/woff.h"
#include "bench_locations.h"

using namespace core;

namespace {

// Throws with the path when the file can't be opened, which stops the benchmark instead of timing
// a parse of empty bytes.
std::vector<std::uint8_t> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string corpus(const char* relative) { return bench::corpus_folder() + "/" + relative; }
std::string fixture(const char* relative) { return bench::fixtures_folder() + "/" + relative; }

// Keeps each loaded font in a function-local map keyed by path, so a font loads once for all
// benchmarks that name it; std::map does not move nodes on insertion, so returned references stay
// valid.
const ShapingFont& font(const std::string& path) {
    static std::map<std::string, ShapingFont> fonts;
    auto it = fonts.find(path);
    if (it == fonts.end()) it = fonts.emplace(path, std::move(load_shaping_font(read(path))).value()).first;
    return it->second;
}

// An empty location means the font's default location.
struct OutlineCase {
    const char* path;
    std::vector<AxisSetting> location;
};
// Indexed by state.range(0); DenseRange(0, 4) below registers one run for each of the five cases.
const OutlineCase k_outline_cases[] = {
    {"mutatorsans/MutatorSans-VF.ttf", {{"wdth", 500}, {"wght", 700}}},
    {"reem-kufi/ReemKufi-VF.ttf", {{"wght", 550}}},
    {"reem-kufi/ReemKufi-VF.ttf", {}},
    {"sfnt-edge-cases/NotoSans-VF-cubic.subset.ttf", {{"wght", 700}, {"wdth", 80}}},
    {"great-vibes/GreatVibes-Regular.ttf", {}},
};

// Each iteration outlines every glyph id from 0 up to the number of glyph names, so items
// processed per second is glyphs per second.
void BM_OutlinesOfEveryGlyph(benchmark::State& state) {
    const OutlineCase& c = k_outline_cases[state.range(0)];
    const ShapingFont& f = font(corpus(c.path));
    const auto count = static_cast<std::uint32_t>(f.glyph_names.size());
    for (auto _ : state)
        for (std::uint32_t gid = 0; gid < count; ++gid) benchmark::DoNotOptimize(glyph_outline_at(f, gid, c.location));
    state.SetItemsProcessed(state.iterations() * count);
    // The label tells apart the two ReemKufi cases, whose paths are the same.
    state.SetLabel(std::string(c.path) + (c.location.empty() ? " default" : " at a location"));
}
// ThreadRange(1, 4) runs with 1, 2 and 4 threads; UseRealTime reports wall time, because CPU time
// would add up across threads.
BENCHMARK(BM_OutlinesOfEveryGlyph)->DenseRange(0, 4)->ThreadRange(1, 4)->UseRealTime();

struct ShapeCase {
    const char* path;
    const char* text;
    std::vector<AxisSetting> location;
};
// Indexed by state.range(0); DenseRange(0, 2) covers all three cases.
const ShapeCase k_shape_cases[] = {
    {"great-vibes/GreatVibes-Regular.ttf", "The office affords a fine view of the quaint village", {}},
    {"harmattan/compiled/v4.400/Harmattan-Regular.ttf",
     "\xD8\xA8\xD8\xB3\xD9\x85 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 \xD8\xA7\xD9\x84\xD8\xB1\xD8\xAD\xD9\x85\xD9\x86 "
     "\xD8\xA7\xD9\x84\xD8\xB1\xD8\xAD\xD9\x8A\xD9\x85",
     {}},
    {"mutatorsans/MutatorSans-VF.ttf", "AVATAR HAVANA LIVIA", {{"wdth", 300}, {"wght", 800}}},
};

void BM_ShapeText(benchmark::State& state) {
    const ShapeCase& c = k_shape_cases[state.range(0)];
    const ShapingFont& f = font(corpus(c.path));
    for (auto _ : state) benchmark::DoNotOptimize(shape_text_no_language(f, c.text, {}, c.location));
    state.SetLabel(c.path);
}
BENCHMARK(BM_ShapeText)->DenseRange(0, 2);

void BM_Woff2ToSfnt(benchmark::State& state) {
    // The file is read once outside the loop, so only decoding is timed; bytes processed counts
    // the compressed input.
    const auto file = read(fixture("sfnt/GreatVibes-Regular.untransformed.woff2"));
    for (auto _ : state) benchmark::DoNotOptimize(woff2_to_sfnt(file));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_Woff2ToSfnt)->Unit(benchmark::kMillisecond);

void BM_WoffToSfnt(benchmark::State& state) {
    const auto file = read(fixture("sfnt/MutatorSans-VF.woff"));
    for (auto _ : state) benchmark::DoNotOptimize(woff_to_sfnt(file));
}
BENCHMARK(BM_WoffToSfnt);

void BM_LoadShapingFont(benchmark::State& state) {
    // Arg 0 selects Great Vibes and any nonzero argument selects Harmattan; the bytes are read
    // before the loop, so only the load is timed.
    const auto bytes = read(corpus(state.range(0) ? "harmattan/compiled/v4.400/Harmattan-Regular.ttf"
                                                  : "great-vibes/GreatVibes-Regular.ttf"));
    for (auto _ : state) benchmark::DoNotOptimize(load_shaping_font(bytes));
}
BENCHMARK(BM_LoadShapingFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The steps of opening a compiled font for review that read the file and its tables.
const char* const k_opened_fonts[] = {"great-vibes/GreatVibes-Regular.ttf",
                                      "harmattan/compiled/v4.400/Harmattan-Regular.ttf"};

void BM_ReadFontFile(benchmark::State& state) {
    const std::string path = corpus(k_opened_fonts[state.range(0)]);
    // Each iteration reads the whole file again, so this row times the file read itself.
    for (auto _ : state) benchmark::DoNotOptimize(read_file_byte_vector(path));
}
BENCHMARK(BM_ReadFontFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CharacterMap(benchmark::State& state) {
    // The font comes from the cache, so only building the character map is timed.
    const ShapingFont& f = font(corpus(k_opened_fonts[state.range(0)]));
    for (auto _ : state) benchmark::DoNotOptimize(character_map(f));
}
BENCHMARK(BM_CharacterMap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FontGlyphNames(benchmark::State& state) {
    const ShapingFont& f = font(corpus(k_opened_fonts[state.range(0)]));
    // The tables are read once from the cached font's bytes, so the loop times only the name
    // lookup for the font's glyph count.
    const FontTables tables = read_font_tables(*f.bytes).value();
    const auto count = static_cast<std::uint32_t>(f.glyph_names.size());
    for (auto _ : state) benchmark::DoNotOptimize(font_glyph_names(tables, count));
}
BENCHMARK(BM_FontGlyphNames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
