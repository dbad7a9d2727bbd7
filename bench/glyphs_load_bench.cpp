// Loading a big Glyphs file: our reader and import, next to glyphsLib's load of the same file.
//
// Goal: great-vibes' 3.4 MB, 2,052-glyph file opens at least 20 times faster than
// glyphsLib.GSFont opens it. The glyphsLib figure is taken once, by the Python script
// beside this file, and shown as a counter of the import benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "glyphs/import.h"
#include "glyphs/reader.h"
#include "io/huge_page_heap.h"
#include "bench_locations.h"

namespace {

const std::filesystem::path kGreatVibes = std::filesystem::path(bench::corpus_folder()) / "great-vibes/GreatVibes-Pro.glyphs";
const std::filesystem::path kReemKufi = std::filesystem::path(bench::corpus_folder()) / "reem-kufi/ReemKufi.glyphspackage";

// Milliseconds glyphsLib takes to load the file, or a negative number when the
// script could not be run.
double glyphslib_ms(const std::filesystem::path& file) {
    const auto script = std::filesystem::path(__FILE__).parent_path() / "glyphs_load_glyphslib.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double ms = -1;
    if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
    pclose(pipe);
    return ms;
}

void BM_ReadGreatVibes(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = core::glyphs::read_glyphs_file(kGreatVibes);
        if (!doc) state.SkipWithError(doc.error().c_str());
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ReadGreatVibes)->Unit(benchmark::kMillisecond);

void BM_ImportGreatVibes(benchmark::State& state) {
    static const double reference = glyphslib_ms(kGreatVibes);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto font = core::import_glyphs_project(kGreatVibes);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    state.counters["glyphsLib_ms"] = reference;
    if (reference > 0 && state.iterations() > 0) state.counters["times_faster"] = reference / (total / state.iterations());
}
BENCHMARK(BM_ImportGreatVibes)->Unit(benchmark::kMillisecond);

void BM_ImportReemKufiPackage(benchmark::State& state) {
    for (auto _ : state) {
        auto font = core::import_glyphs_project(kReemKufi);
        if (!font) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
}
BENCHMARK(BM_ImportReemKufiPackage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As the application starts, so that the first import is measured as it runs there.
    core::use_huge_pages_for_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
