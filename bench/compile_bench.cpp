// Background compilation of corpus sources: our writing (UFOs, designspace) against the whole build,
// and the compiler's time with and without the options that leave out unseen work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "glyphs/import.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "bench_locations.h"

namespace {

namespace fs = std::filesystem;
using namespace core;

/// The corpus: $VELLUMAR_CORPUS, else the folder beside the repository.
fs::path corpus_root() {
    const char* named = std::getenv("VELLUMAR_CORPUS");
    return named != nullptr && *named != '\0' ? fs::path(named) : fs::path(bench::corpus_folder());
}

const Font& corpus_font(const char* relative, bool without_features) {
    static std::map<std::string, Font> fonts;
    const std::string key = std::string(relative) + (without_features ? "#bare" : "");
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        Result<Font> font = load_designspace(corpus_root() / relative);
        if (!font) {
            std::fprintf(stderr, "%s: %s\n", relative, font.error().c_str());
            std::abort();
        }
        if (without_features) {
            // Source Sans includes feature files that the corpus copy lacks, and
            // its sparse master gets empty fillers from the reader: take them out
            // so that the whole family builds as one variable font.
            font->features.clear();
            for (Master& master : font->masters) master.own_features.reset();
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

// fontmake's processor time on corpus sources with and without the options that leave out
// what the context never shows (`unseen_work_options`): each source written once, then
// compiled by the same command line with the options and without. The counter
// "fontmake_cpu_s" is the compiler's own time (user and system), which the benchmark's CPU
// column, the time of this process, leaves out.
namespace {

double children_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void compiler_options(benchmark::State& state, const char* relative, bool one_master, bool lean) {
    const fs::path path = corpus_root() / relative;
    Result<Font> read = path.extension() == ".designspace" ? load_designspace(path) : import_glyphs_project(path);
    if (!read) {
        state.SkipWithError((std::string(relative) + ": " + read.error()).c_str());
        return;
    }
    if (path.filename() == "SourceSans3VF-Roman.designspace") read = corpus_font(relative, true);
    const Font font = one_master ? single_master_font(*read, read->masters.front().id) : *read;
    const fs::path folder = fs::temp_directory_path() / "vellumar-bench-options";
    fs::remove_all(folder);
    Result<CompileSources> sources = export_compile_sources(font, folder / "sources");
    if (!sources) {
        state.SkipWithError(sources.error().c_str());
        return;
    }
    std::vector<std::string> command = compiler_command(sources->path, folder / "font.ttf");
    if (!lean)
        for (const std::string& option : unseen_work_options(sources->path.extension() == ".designspace"))
            std::erase(command, option);
    double cpu = 0;
    for (auto _ : state) {
        const double before = children_cpu_seconds();
        Result<CompilerExit> exit = run_compiler_process(command, folder);
        cpu += children_cpu_seconds() - before;
        if (!exit || exit->signaled || exit->code != 0)
            state.SkipWithError(exit ? compiler_error_text(*exit).c_str() : exit.error().c_str());
    }
    state.counters["fontmake_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    fs::remove_all(folder);
}

}  // namespace

// Each source with the compiler's default options, then with the lean ones.
const bool compiler_options_registered = [] {
    const struct {
        const char* name;
        const char* path;
        bool one_master;
    } sources[] = {
        {"great_vibes", "great-vibes/GreatVibes-Pro.glyphs", true},
        {"reem_kufi", "reem-kufi/ReemKufi.glyphspackage", false},
        // Its variable build fails in fontmake; the context is built master by master.
        {"harmattan", "harmattan/Harmattan.designspace", true},
        {"source_sans", "source-sans-3-roman/SourceSans3VF-Roman.designspace", false},
    };
    for (const auto& source : sources)
        for (bool lean : {false, true})
            benchmark::RegisterBenchmark(
                ("compiler_options/" + std::string(source.name) + (lean ? "_lean" : "_default")).c_str(),
                compiler_options, source.path, source.one_master, lean)
                ->Unit(benchmark::kSecond)
                ->Iterations(3)
                ->UseRealTime();
    return true;
}();
