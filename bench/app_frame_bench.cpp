// The application object's own part of a frame with a 5,000-item font open and nothing
// changing: the per-frame logic, the shortcuts with no key, and the counts the screens show.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/file_stamp.h"

namespace {

using namespace control;

struct QuietShell final : ShellServices {
    void set_clipboard(const std::string&) override {}
    void request_repaint_after(double) override {}
    void request_close() override {}
    void request_screenshot() override {}
    void withdraw_key(Key) override {}
    void withdraw_text(const std::string&) override {}
};

std::filesystem::path make_font(const std::filesystem::path& folder, int count) {
    const std::filesystem::path font = folder / ("bench-" + std::to_string(count) + ".ttf");
    const std::string command = "/usr/bin/python3 " VELLUMAR_BENCH_DIR "/app_frame_font.py '" + font.string() + "' " +
                                std::to_string(count);
    if (std::system(command.c_str()) != 0) return {};
    return font;
}

std::filesystem::path bench_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

void BM_AppFrameIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path folder = bench_folder();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
    const std::filesystem::path font = make_font(folder, count);
    if (font.empty()) {
        state.SkipWithError("the benchmark font could not be made");
        return;
    }
    StartOptions start;
    start.fonts = {font};
    CreationContext creation;
    auto app = app_new(creation, start, Lang::En, std::nullopt);
    if (!app->font || app->font->items.size() < static_cast<std::size_t>(count)) {
        state.SkipWithError("the benchmark font did not open");
        return;
    }
    // A review under way: a third of the items approved, some flagged.
    for (int i = 0; i < count / 3; ++i) app->approve_next();
    for (int i = 0; i < count / 50; ++i) {
        app->approve_next();
        app->toggle_fix();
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
    state.counters["items"] = static_cast<double>(app->items.size());
}
BENCHMARK(BM_AppFrameIdle)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What the file-change check costs each 1.5 s for a source of thousands of files: the newest
// modification time of a designspace with its UFOs.
void BM_AppFileChangeCheck(benchmark::State& state) {
    const std::filesystem::path source = VELLUMAR_CORPUS "/source-sans-3-roman/SourceSans3VF-Roman.designspace";
    if (!std::filesystem::exists(source)) {
        state.SkipWithError("corpus font missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(control::latest_modified(source));
}
BENCHMARK(BM_AppFileChangeCheck)->Unit(benchmark::kMillisecond);

}  // namespace
