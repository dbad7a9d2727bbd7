// A new pass with the glyphs to fix of Source Sans 3 (a designspace of three masters, 5,264
// files): the longest the window's thread is held, from the request's frame until the pass is
// shown, and that time (the snapshot's copy, flush and read). Frames come at 60 a second, as in a
// window. The compiler is a stand-in that fails at once, so that no compilation of the source
// runs beside the frames. Skipped without the corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "app_bench_support.h"
#include "bench_locations.h"
#include "record/review_helpers.h"

namespace {

using namespace control;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_AppNewPassSourceSans(benchmark::State& state) {
    const fs::path source = fs::path(bench::corpus_folder()) / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace";
    if (!fs::exists(source)) {
        state.SkipWithError(("no corpus: " + source.string()).c_str());
        return;
    }
    const fs::path folder = bench::bench_folder();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
    fs::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "fontmake") << "#!/bin/sh\nexit 1\n";
    fs::permissions(folder / "bin" / "fontmake", fs::perms::owner_all);
    ::setenv("PATH", ((folder / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    StartOptions start;
    start.fonts = {source};
    CreationContext creation;
    auto app = app_new(creation, start, Lang::En, std::nullopt);
    app->set_host(make_app_host(*app, app->edited));
    if (!app->font) {
        state.SkipWithError("the source did not open");
        return;
    }
    bench::QuietShell shell;
    FrameContext frame(shell, nullptr);
    const Clock::time_point began = Clock::now();
    double longest = 0;
    const auto run_frame = [&] {
        const Clock::time_point at = Clock::now();
        frame.time = seconds_since(began);
        app->update(frame);
        const double took = seconds_since(at);
        longest = std::max(longest, took);
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, 1.0 / 60 - took)));
    };
    for (int n = 0; n < 30; ++n) run_frame();
    double worst = 0;
    for (auto _ : state) {
        // The first items of the pass shown are flagged, and a new pass asked for in a frame.
        for (std::size_t k = 0; k < std::min<std::size_t>(20, app->nav.items.size()); ++k)
            app->set_entry(app->nav.items[k], k_status_fix, std::nullopt);
        const std::size_t passes = app->review().passes.size();
        longest = 0;
        const Clock::time_point asked = Clock::now();
        bench::run(*app, cmd::NewPassFromFixes{});
        longest = seconds_since(asked);
        while (app->review().passes.size() == passes && seconds_since(asked) < 300) run_frame();
        state.SetIterationTime(seconds_since(asked));
        worst = std::max(worst, longest);
        state.counters["longest_hold_ms"] = worst * 1000;
        if (app->review().passes.size() == passes) {
            state.SkipWithError("the pass was not shown within five minutes");
            return;
        }
    }
}
BENCHMARK(BM_AppNewPassSourceSans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
