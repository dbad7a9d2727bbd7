// Opening a font for review, up to its items being ready (the background
// compilation is not started): source-sans-3-roman's designspace, and the
// largest compiled font of the corpus. Goal: opening never keeps the window
// from answering for long; the designspace should stay well under a second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "source/load_font.h"
#include "bench_locations.h"

namespace {

const std::filesystem::path corpus = bench::corpus_folder();

void open_font(benchmark::State& state, const std::filesystem::path& path) {
    std::size_t items = 0;
    for (auto _ : state) {
        auto font = control::load_font({path}, false);
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return;
        }
        items = font->items.size();
        benchmark::DoNotOptimize(font);
    }
    state.counters["items"] = static_cast<double>(items);
}

void BM_OpenSourceSansDesignspace(benchmark::State& state) {
    open_font(state, corpus / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace");
}
BENCHMARK(BM_OpenSourceSansDesignspace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OpenHarmattanRegularTtf(benchmark::State& state) {
    open_font(state, corpus / "harmattan" / "compiled" / "v4.400" / "Harmattan-Regular.ttf");
}
BENCHMARK(BM_OpenHarmattanRegularTtf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// What asking for the compilation adds on the interface thread: the deep copy
/// handed to the worker (the worker itself is dropped before it runs fontmake).
void BM_CopySourceSansModel(benchmark::State& state) {
    auto font = control::load_font({corpus / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace"}, false);
    if (!font) {
        state.SkipWithError(font.error().c_str());
        return;
    }
    for (auto _ : state) {
        core::Font copy = *font->model;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySourceSansModel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
