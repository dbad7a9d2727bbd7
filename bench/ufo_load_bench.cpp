// Loading source-sans-3-roman's designspace (three UFO masters, about 5,200
// glyph files) into the font model. Goal: at least ten times faster than
// ufoLib2 reading the same UFOs whole (bench/ufolib2_load.py).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ufo/designspace_import.h"
#include "bench_locations.h"

namespace {

const std::filesystem::path designspace =
    std::filesystem::path(bench::corpus_folder()) / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace";

void BM_LoadSourceSansDesignspace(benchmark::State& state) {
    std::size_t glyphs = 0;
    for (auto _ : state) {
        auto font = core::load_designspace(designspace);
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return;
        }
        glyphs = font->glyphs.size();
        benchmark::DoNotOptimize(font);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_LoadSourceSansDesignspace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
