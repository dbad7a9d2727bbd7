// The review screen of the largest corpus source with eight styles side by side: the frame cost
// of the canvases once their meshes are cached (the first frame fills them), with the points
// view off and on, and with the proofing lines.
//
// Goal: under 4 ms of CPU per frame for the canvases of eight styles.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app_bench_support.h"
#include "main/app_host.h"
#include "source/item_queries.h"
#include "platform/fonts.h"
#include "view/review_screen.h"
#include "bench_locations.h"

namespace {

using namespace control;

constexpr std::size_t k_styles = 8;
const std::filesystem::path k_font = bench::corpus_folder() + "/harmattan/Harmattan.designspace";

// The application with the font open, its styles widened to eight by repeating its masters, on
// the item with the most outline elements.
struct Screen {
    std::unique_ptr<App> app;
    ImGuiContext* toolkit = nullptr;
    std::string item;
    double first_frame_ms = -1;  ///< the frame that filled the meshes
    ReviewScreen caches;
    bench::QuietShell shell;
    FrameContext context{shell, nullptr};

    Screen() {
        ::setenv("VELLUMAR_CONTROL_DATA", (bench::bench_folder() / "data").c_str(), 1);
        ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
        StartOptions start;
        start.fonts = {k_font};
        CreationContext creation;
        app = app_new(creation, start, Lang::En, std::nullopt);
        app->set_host(make_app_host(*app, app->edited));
        if (!app->font) return;
        // No compiler competes for the processor: the worker, left alone with its slot, stops.
        app->font->compile = std::make_shared<CompileSlot>(CompileOutcome{std::string("benchmark")});
        LoadedFont& font = *app->font;
        const std::vector<FontStyle> masters = font.styles;
        font.styles.clear();
        for (std::size_t i = 0; i < k_styles; ++i) {
            FontStyle style = masters[i % masters.size()];
            style.name.append(1, ' ').append(std::to_string(i + 1));
            font.styles.push_back(std::move(style));
        }
        app->keeper_rig().review().hidden.clear();
        ++app->cache_generation;
        std::size_t most = 0;
        for (const ReviewItem& it : font.items) {
            const std::size_t n = item_outline_at(font, *font.item_named(it.name), 0).elements.size();
            if (n > most) {
                most = n;
                item = it.name;
            }
        }
        app->go_to(item);

        toolkit = ImGui::CreateContext();
        install_ui_fonts(*toolkit);
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Build();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1380, 880);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.MousePos = ImVec2(600, 400);
    }
    ~Screen() {
        if (toolkit) ImGui::DestroyContext(toolkit);
    }

    void frame() {
        const auto start = std::chrono::steady_clock::now();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        for (const AppCommand& command : app_review_body(*app, caches, Rect{0, 0, 1096, 762})) app->run(command, context);
        ImGui::End();
        ImGui::Render();
        if (first_frame_ms < 0) {
            first_frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

void run(benchmark::State& state, bool points, bool context) {
    Screen& s = screen();
    if (!s.app || !s.app->font || s.app->visible_styles().size() != k_styles) {
        state.SkipWithError("the benchmark font did not open");
        return;
    }
    s.app->settings.points = points;
    s.app->settings.context = context;
    s.frame();  // fills what this configuration adds: the proofing lines
    for (auto _ : state) s.frame();
    state.counters["first_frame_ms"] = s.first_frame_ms;
    state.counters["meshes"] = double(s.caches.outlines.size());
    state.counters["elements"] = double(item_outline_at(*s.app->font, *s.app->font->item_named(s.item), 0).elements.size());
    state.SetLabel(s.item);
}

void BM_ReviewScreenCanvases(benchmark::State& state) { run(state, false, false); }
void BM_ReviewScreenCanvasesWithPoints(benchmark::State& state) { run(state, true, false); }
void BM_ReviewScreenWithContext(benchmark::State& state) { run(state, false, true); }

BENCHMARK(BM_ReviewScreenCanvases)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReviewScreenCanvasesWithPoints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReviewScreenWithContext)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
