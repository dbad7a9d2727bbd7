// The application object's own part of a frame with a font of thousands of items open, with
// nothing changing or one entry changing: the per-frame logic, the shortcuts with no key,
// and the counts the screens show.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "app_bench_support.h"
#include "base/file_stamp.h"
#include "bench_locations.h"

namespace {

using namespace control;

using bench::QuietShell;

void BM_AppFrameIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto app = bench::open_square_glyph_app(state, count);
    if (!app) return;
    // A review under way: a third of the items approved, some flagged.
    for (int i = 0; i < count / 3; ++i) bench::run(*app, cmd::ApproveNext{});
    for (int i = 0; i < count / 50; ++i) {
        bench::run(*app, cmd::ApproveNext{});
        bench::run(*app, cmd::ToggleFix{});
    }
    QuietShell shell;
    double now = 10;
    FrameContext frame(shell, nullptr);
    frame.window_w = app->settings.window_w;
    frame.window_h = app->settings.window_h;
    for (int i = 0; i < 120; ++i) {  // let the autosave happen before timing
        frame.time = now += 1.0 / 60;
        app->update(frame);
    }
    for (auto _ : state) {
        frame.time = now += 1.0 / 60;
        app->update(frame);
        benchmark::DoNotOptimize(app->list_counts());
        benchmark::DoNotOptimize(app->count_suspicious());
        benchmark::DoNotOptimize(app->measure_progress());
    }
    state.counters["items"] = static_cast<double>(app->nav.items.size());
}
BENCHMARK(BM_AppFrameIdle)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A frame in which one entry changed, as when stepping through the list approving: the
// counts follow the entry, so the cost should not grow with the items.
void BM_AppFrameOneEntryChanged(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto app = bench::open_square_glyph_app(state, count);
    if (!app) return;
    QuietShell shell;
    double now = 10;
    FrameContext frame(shell, nullptr);
    frame.window_w = app->settings.window_w;
    frame.window_h = app->settings.window_h;
    std::size_t step = 0;
    for (auto _ : state) {
        app->nav.pos = step++ % app->nav.items.size();
        bench::run(*app, cmd::ToggleFix{});
        frame.time = now += 1.0 / 60;
        app->update(frame);
        benchmark::DoNotOptimize(app->list_counts());
        benchmark::DoNotOptimize(app->count_suspicious());
    }
    state.counters["items"] = static_cast<double>(app->nav.items.size());
}
BENCHMARK(BM_AppFrameOneEntryChanged)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What the file-change check costs each 1.5 s for a source of thousands of files: the newest
// modification time of a designspace with its UFOs (whose features include files beside them),
// or of a Glyphs file whose feature code is read for its includes.
void BM_AppFileChangeCheck(benchmark::State& state, const char* corpus_source) {
    const std::filesystem::path source = bench::corpus_folder() + corpus_source;
    if (!std::filesystem::exists(source)) {
        state.SkipWithError("corpus font missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(control::latest_modified(source));
}
BENCHMARK_CAPTURE(BM_AppFileChangeCheck, designspace, "/source-sans-3-roman/SourceSans3VF-Roman.designspace")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AppFileChangeCheck, glyphs, "/great-vibes/GreatVibes-Pro.glyphs")->Unit(benchmark::kMillisecond);

}  // namespace
