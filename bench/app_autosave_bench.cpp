// The autosave of a large review (a CJK font of 50,000 items, every one approved): what
// the frame that starts it spends on it, and the whole save on the saving thread. The
// synchronous save, written in the frame from start to end, is the old frame's cost.
// Goal: under 2 ms in the frame.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "app_bench_support.h"

namespace {

using namespace control;

/// The app with every item of the font approved and one save done, so that the saver
/// holds its copy of the review.
std::unique_ptr<App> reviewed_app(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto app = bench::open_square_glyph_app(state, count);
    if (!app) return nullptr;
    for (const std::size_t item : app->nav.items) app->set_entry(item, k_status_ok, std::nullopt);
    app->now = 1;
    app->keeper_rig().tick(app->now, std::nullopt);  // starts the save, as a frame does
    app->save_review();
    return app;
}

/// One reviewer's change: the next item flagged, then approved again on the next turn.
void change_one(App& app, std::size_t& i) {
    const std::size_t item = app.nav.items[i++ % app.nav.items.size()];
    app.set_entry(item, app.item_status(item) == k_status_ok ? k_status_fix : k_status_ok, std::nullopt);
}

enum class Timed { FrameStart, FrameStartWhole, WholeSave, Synchronous };

/// One change and one save per iteration; only the part named is timed.
void run_saves(benchmark::State& state, Timed timed) {
    auto app = reviewed_app(state);
    if (!app) return;
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change_one(*app, i);
        // A change beside the entries (a pass, a hidden style): the whole review is handed over.
        if (timed == Timed::FrameStartWhole) app->mark_dirty();
        app->now += 1;
        state.ResumeTiming();
        const bool frame_only = timed == Timed::FrameStart || timed == Timed::FrameStartWhole;
        if (timed != Timed::Synchronous) app->keeper_rig().tick(app->now, std::nullopt);  // starts the save, as a frame does
        if (frame_only) state.PauseTiming();
        app->save_review();  // waits for the saving thread, or saves here when nothing is under way
        if (frame_only) state.ResumeTiming();
    }
}

void BM_AutosaveFrameStart(benchmark::State& state) { run_saves(state, Timed::FrameStart); }
void BM_AutosaveFrameStartWhole(benchmark::State& state) { run_saves(state, Timed::FrameStartWhole); }
void BM_AutosaveWholeSave(benchmark::State& state) { run_saves(state, Timed::WholeSave); }
void BM_AutosaveSynchronous(benchmark::State& state) { run_saves(state, Timed::Synchronous); }
BENCHMARK(BM_AutosaveFrameStart)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AutosaveFrameStartWhole)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AutosaveWholeSave)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AutosaveSynchronous)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
