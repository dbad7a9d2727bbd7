// Reading a large project file: the project reader against a general-purpose DOM parse of the same bytes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "large_project.h"
#include "model/project_reader.h"

namespace {

using bench::large_project;

// Parses the same cached project text each iteration, so only the parse is timed; a failed parse
// marks the run with the reader's error text.
void BM_parse_project(benchmark::State& state) {
    const std::string& text = large_project();
    for (auto _ : state) {
        auto font = core::parse_project(text);
        if (!font.ok()) state.SkipWithError(font.error().c_str());
        benchmark::DoNotOptimize(font);
    }
    // Throughput is iterations times the text size, matching the figure BM_nlohmann_parse reports
    // for the same bytes; the MB counter gives the input size, e.g. 25,000,000 bytes shows as 25.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// Has no error check because nlohmann::json::parse throws on malformed input by default.
void BM_nlohmann_parse(benchmark::State& state) {
    const std::string& text = large_project();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Both run for at least three seconds and report milliseconds, so the two rows compare directly.
BENCHMARK(BM_parse_project)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_nlohmann_parse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
