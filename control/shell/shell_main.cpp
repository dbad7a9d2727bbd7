// vellumar-control-shell: the window shell for screenshots and frame timings. Without font
// paths it shows the welcome screen alone (no application object, no data folder); with them
// it runs the application object on those fonts.
//   [FONT…]  --lang=en|fr  --theme=dark|light  --size=WxH  --screenshot=FILE.png
//   --bench-frames=N (after 60 frames, N frames back to back; prints the median and the 99th
//   percentile of the frame time), --bench-navigate (with it: each frame steps to the next item)
//   --samples=N (multisampling; 4 by default, none on a software renderer)
//   --recent=PATH[,PATH…] (repeatable, welcome screen only)
//   --first-frame (once the first frame is on screen, prints the moment and the memory held,
//   then closes: see bench/first_frame_bench.cpp)
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/app.h"
#include "first_frame_report.h"
#include "frame_timer.h"
#include "io/huge_page_heap.h"
#include "main/app_host.h"
#include "main/stop_signals.h"
#include "platform/backend.h"
#include "source/background_compile.h"
#include "ui/welcome_app.h"

int main(int argc, char** argv) {
    // As the program starts: its frame timings are the program's, heap included.
    core::use_huge_pages_for_heap();
    control::ignore_broken_pipes();
    using namespace control;
    WelcomeAppOptions app_options;
    WindowOptions window;
    window.icon = embedded_window_icon;
    StartOptions start;
    std::optional<int> bench_frames;
    bool first_frame = false;
    bool bench_navigate = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view prefix) -> std::optional<std::string> {
            if (arg.substr(0, prefix.size()) != prefix) return std::nullopt;
            return std::string(arg.substr(prefix.size()));
        };
        if (!arg.starts_with("--")) start.fonts.emplace_back(arg);
        if (auto v = value("--lang=")) app_options.lang = v->substr(0, 2) == "en" ? Lang::En : Lang::Fr;
        if (auto v = value("--theme=")) app_options.theme = *v == "light" ? Theme::Light : Theme::Dark;
        if (auto v = value("--screenshot=")) app_options.screenshot = *v;
        if (auto v = value("--bench-frames=")) {
            bench_frames = std::max(1, std::atoi(v->c_str()));
            window.vsync = false;
        }
        if (arg == "--first-frame") first_frame = true;
        if (arg == "--bench-navigate") bench_navigate = true;
        if (auto v = value("--samples=")) {
            window.samples = std::max(0, std::atoi(v->c_str()));
            window.samples_on_software = true;
        }
        if (auto v = value("--size=")) {
            auto x = v->find('x');
            if (x != std::string::npos) {
                window.width = std::strtof(v->substr(0, x).c_str(), nullptr);
                window.height = std::strtof(v->substr(x + 1).c_str(), nullptr);
            }
        }
        if (auto v = value("--recent=")) {
            std::vector<std::string> paths;
            std::size_t start_at = 0;
            while (start_at <= v->size()) {
                std::size_t end = std::min(v->find(',', start_at), v->size());
                paths.push_back(v->substr(start_at, end - start_at));
                start_at = end + 1;
            }
            app_options.recent.push_back(std::move(paths));
        }
    }
    window.failure_lang = app_options.lang;
    window.on_close = stop_compiling_for_quit;
    int app_status = 0;
    app_options.exit_status = &app_status;
    start.screenshot = app_options.screenshot;
    int status = run_window(window, [&](CreationContext& creation) -> std::unique_ptr<AppInterface> {
        std::unique_ptr<AppInterface> app;
        if (start.fonts.empty()) {
            app = std::make_unique<WelcomeApp>(creation, app_options);
        } else {
            std::unique_ptr<App> full = app_new(creation, start, app_options.lang, app_options.theme);
            full->exit_status = &app_status;
            full->set_host(make_app_host(*full, full->edited));
            app = std::move(full);
        }
        if (bench_frames) app = std::make_unique<FrameTimer>(std::move(app), *bench_frames, 60, bench_navigate);
        if (first_frame) app = std::make_unique<FirstFrameReport>(std::move(app));
        return app;
    });
    return status != 0 ? status : app_status;
}
