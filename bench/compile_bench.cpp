// Background compilation of corpus sources: our writing (UFOs, designspace) against the whole build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "compile/compile.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace core;

const Font& corpus_font(const char* relative, bool without_features) {
    static std::map<std::string, Font> fonts;
    const std::string key = std::string(relative) + (without_features ? "#bare" : "");
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        Result<Font> font = load_designspace(fs::path(VELLUMAR_CORPUS) / relative);
        if (!font) {
            std::fprintf(stderr, "%s: %s\n", relative, font.error().c_str());
            std::abort();
        }
        if (without_features) {
            // Source Sans includes feature files that the corpus copy lacks, and
            // its sparse master gets empty fillers from the reader: take them out
            // so that the whole family builds as one variable font.
            font->features.clear();
            for (Glyph& glyph : font->glyphs) {
                auto empty = [](const auto& entry) {
                    return entry.second.contours.empty() && entry.second.components.empty();
                };
                if (!std::all_of(glyph.layers.begin(), glyph.layers.end(), empty)) std::erase_if(glyph.layers, empty);
            }
        }
        it = fonts.emplace(key, std::move(*font)).first;
    }
    return it->second;
}

void export_only(benchmark::State& state, const char* relative, bool without_features) {
    const Font& font = corpus_font(relative, without_features);
    const fs::path folder = fs::temp_directory_path() / "vellumar-bench-export";
    for (auto _ : state) {
        Result<fs::path> out = export_designspace(font, folder, true);
        if (!out) state.SkipWithError(out.error().c_str());
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}

void full_compile(benchmark::State& state, const char* relative, bool without_features) {
    const Font& font = corpus_font(relative, without_features);
    for (auto _ : state) {
        Result<FontBytes> bytes = run_compiler(font);
        if (!bytes) state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK_CAPTURE(export_only, mutatorsans, "mutatorsans/MutatorSans.designspace", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_only, source_sans, "source-sans-3-roman/SourceSans3VF-Roman.designspace", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_compile, mutatorsans, "mutatorsans/MutatorSans.designspace", false)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(full_compile, source_sans, "source-sans-3-roman/SourceSans3VF-Roman.designspace", true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// What the background worker meets on Source Sans as it stands: the interpolation
// check refuses the variable font, then each master alone fails on the missing
// feature include files.
static void worker_path_source_sans(benchmark::State& state) {
    const Font& font = corpus_font("source-sans-3-roman/SourceSans3VF-Roman.designspace", false);
    for (auto _ : state) {
        Result<FontBytes> whole = compile_font(font);
        benchmark::DoNotOptimize(whole);
        for (const Master& m : font.masters) {
            Result<FontBytes> one = compile_master(font, m.id);
            benchmark::DoNotOptimize(one);
        }
    }
}
BENCHMARK(worker_path_source_sans)->Unit(benchmark::kMillisecond)->Iterations(1);
