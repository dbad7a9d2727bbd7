// The side panel's frame with a 5,000-item font, every item flagged (the To fix list) or
// grouped (the Groups tab), drawn in a toolkit context without a window; and the whole
// change walk of 5,000 items against a copy of the font, which the frames run in slices.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/frame_update.h"
#include "app_bench_support.h"
#include "record/changes.h"
#include "main/app_host.h"
#include "source/load_font.h"
#include "platform/fonts.h"
#include "ui/frame_layout.h"

namespace {

using namespace control;

using bench::QuietShell;
using bench::bench_folder;

void BM_SidePanelFrame(benchmark::State& state) {
    const int count = 5000;
    const bool groups = state.range(0) == 1;
    ImGuiContext* context = ImGui::CreateContext();
    install_ui_fonts(*context);
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Build();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1380, 880);
    io.DeltaTime = 1.0f / 60;

    auto app = bench::open_square_glyph_app(state, count);
    if (!app) {
        ImGui::DestroyContext(context);
        return;
    }
    for (std::size_t p = 0; p < app->nav.items.size(); ++p) {
        app->nav.pos = p;
        bench::run(*app, cmd::ToggleFix{});
    }
    app->edited.side_tab = groups ? SideTab::Groups : SideTab::Fix;
    QuietShell shell;
    FrameContext frame(shell, context);
    const std::unique_ptr<FrameHost> host = make_app_host(*app, app->edited);
    const Rect rect = *frame_layout(1380, 880, true).side_panel;
    const auto one_frame = [&] {
        ImGui::NewFrame();
        begin_panel("##side-panel", rect, app->palette[2], 0, 0, PanelEdge::Left, app->palette[7]);
        host->side_panel(frame, rect);
        end_panel();
        ImGui::Render();
    };
    for (int i = 0; i < 5; ++i) one_frame();  // the thumbnails in view are filled once
    for (auto _ : state) one_frame();
    state.counters["items"] = static_cast<double>(app->nav.items.size());
    app.reset();
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_SidePanelFrame)->Arg(0)->Arg(1)->ArgName("groups")->Unit(benchmark::kMicrosecond);

void BM_ChangeWalk(benchmark::State& state) {
    const std::filesystem::path font = bench::square_glyph_font(bench_folder(), 5000);
    auto now = load_font({font}, false);
    auto before = load_font({font}, false);
    if (!now || !before) {
        state.SkipWithError("the benchmark font did not open");
        return;
    }
    std::size_t changed = 0;
    for (auto _ : state) {
        for (const ReviewItem& item : now->items) changed += item_changed(*now, *before, item.name);
    }
    benchmark::DoNotOptimize(changed);
    state.counters["items"] = static_cast<double>(now->items.size());
}
BENCHMARK(BM_ChangeWalk)->Unit(benchmark::kMillisecond);

}  // namespace
