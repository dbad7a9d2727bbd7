// Loading source-sans-3-roman's designspace (three UFO masters, about 5,200
// glyph files) into the font model. Goal: at least ten times faster than
// ufoLib2 reading the same UFOs whole (bench/ufolib2_load.py).
//
// Also one UFO alone as the program opens it (each glyph file made into the font's records
// on the thread that parsed it): one master of that source, and a source of 50,000 glyph
// files (bench/large_ufo.py), with the process's peak resident size (MB) over the loads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ufo/designspace_import.h"
#include "ufo/ufo_import.h"
#include "bench_locations.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_sans = fs::path(bench::corpus_folder()) / "source-sans-3-roman";
const fs::path designspace = source_sans / "SourceSans3VF-Roman.designspace";

/// Runs the load, once per iteration; false when it failed (the row then says why).
template <class Load>
bool load_rows(benchmark::State& state, const Load& load) {
    std::size_t glyphs = 0;
    for (auto _ : state) {
        auto font = load();
        if (!font) {
            state.SkipWithError(font.error().c_str());
            return false;
        }
        glyphs = font->glyphs.size();
        benchmark::DoNotOptimize(font);
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
    return true;
}

void BM_LoadSourceSansDesignspace(benchmark::State& state) {
    load_rows(state, [] { return core::load_designspace(designspace); });
}
BENCHMARK(BM_LoadSourceSansDesignspace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The peak resident size of the process so far, in MB; 0 when unknown.
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

void load_ufo_rows(benchmark::State& state, const fs::path& ufo) {
    if (load_rows(state, [&] { return core::load_ufo(ufo); })) state.counters["rss_peak_mb"] = peak_rss_mb();
}

void BM_LoadSourceSansExtraLightUfo(benchmark::State& state) {
    load_ufo_rows(state, source_sans / "master_0" / "SourceSans_ExtraLight.ufo");
}
BENCHMARK(BM_LoadSourceSansExtraLightUfo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadLargeUfo(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "vellumar-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path ufo = fs::path(pattern) / "large.ufo";
    const std::string command = "/usr/bin/python3 " + bench::scripts_folder() + "/large_ufo.py '" + ufo.string() +
                                "' " + std::to_string(state.range(0));
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("the large source could not be made");
    } else {
        load_ufo_rows(state, ufo);
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
}
BENCHMARK(BM_LoadLargeUfo)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
