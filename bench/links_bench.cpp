// Join measurement: every pair of a script font in one style, against shaping the same pairs alone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "links/join_walk.h"
#include "links/joins_switch.h"
#include "main/links_report.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "bench_locations.h"

namespace {

const std::filesystem::path k_great_vibes = std::filesystem::path(bench::corpus_folder()) / "great-vibes/GreatVibes-Regular.ttf";

control::LoadedFont great_vibes() {
    auto font = control::load_font({k_great_vibes}, false);
    if (!font) std::abort();
    control::set_joins_mode(*font, control::ReviewMode::Joins);
    return std::move(*font);
}

// Runs `per_pair` over every pair in one style, the shaped-pair cache emptied each round
// as when joins mode goes on.
template <class PerPair>
void every_pair(benchmark::State& state, PerPair per_pair) {
    control::LoadedFont font = great_vibes();
    for (auto _ : state) {
        font.joins_state->pair_cache->pairs.clear();
        for (std::size_t pair = 0; pair < font.items.size(); ++pair) benchmark::DoNotOptimize(per_pair(font, pair));
    }
    state.counters["pairs/s"] = benchmark::Counter(double(font.items.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Shaping alone.
void BM_ShapeEveryPair(benchmark::State& state) {
    every_pair(state, [](const control::LoadedFont& f, std::size_t pair) { return control::shaped_pair(f, pair, 0); });
}
BENCHMARK(BM_ShapeEveryPair)->Unit(benchmark::kMillisecond);

// Shaping, outlines and measure: what the walk does for each slot.
void BM_MeasureEveryPair(benchmark::State& state) {
    every_pair(state, [](const control::LoadedFont& f, std::size_t pair) { return control::measure_pair(f, pair, 0); });
}
BENCHMARK(BM_MeasureEveryPair)->Unit(benchmark::kMillisecond);

// The measure alone, on outlines taken beforehand.
void BM_MeasureJoinOnly(benchmark::State& state) {
    control::LoadedFont font = great_vibes();
    std::vector<control::PairOutlines> outlines;
    for (std::size_t pair = 0; pair < font.items.size(); ++pair)
        if (auto o = control::pair_outlines(font, pair, 0); o && !o->ligature) outlines.push_back(std::move(*o));
    for (auto _ : state)
        for (const auto& o : outlines) benchmark::DoNotOptimize(control::measure_join(o.first.elements, o.second.elements, font.upm));
    state.counters["pairs/s"] = benchmark::Counter(double(outlines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeasureJoinOnly)->Unit(benchmark::kMillisecond);

// The whole report of the font in two styles (the same file twice), loading to rows.
void BM_ReportTwoStyles(benchmark::State& state) {
    for (auto _ : state) {
        auto font = control::load_font({k_great_vibes, k_great_vibes}, false);
        control::set_joins_mode(*font, control::ReviewMode::Joins);
        const auto measures = control::measure_every_join(*font);
        benchmark::DoNotOptimize(control::links_report_rows(*font, measures, control::mostly_touching_groups(measures, font->items)));
    }
}
BENCHMARK(BM_ReportTwoStyles)->Unit(benchmark::kMillisecond);

}  // namespace
