// vellumar-control-shell: the window shell with the welcome screen alone.
//   --lang=en|fr  --theme=dark|light  --size=WxH  --screenshot=FILE.png  --bench-frames=N
//   --samples=N (multisampling; 4 by default, none on a software renderer)  --recent=PATH[,PATH…] (repeatable)
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "ui/welcome_app.h"

int main(int argc, char** argv) {
    using namespace control;
    WelcomeAppOptions app_options;
    WindowOptions window;
    window.icon = embedded_window_icon();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view prefix) -> std::optional<std::string> {
            if (arg.substr(0, prefix.size()) != prefix) return std::nullopt;
            return std::string(arg.substr(prefix.size()));
        };
        if (auto v = value("--lang=")) app_options.lang = v->substr(0, 2) == "en" ? Lang::En : Lang::Fr;
        if (auto v = value("--theme=")) app_options.theme = *v == "light" ? Theme::Light : Theme::Dark;
        if (auto v = value("--screenshot=")) app_options.screenshot = *v;
        if (auto v = value("--bench-frames=")) {
            app_options.bench_frames = std::max(1, std::atoi(v->c_str()));
            window.vsync = false;
        }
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
            std::size_t start = 0;
            while (start <= v->size()) {
                std::size_t end = std::min(v->find(',', start), v->size());
                paths.push_back(v->substr(start, end - start));
                start = end + 1;
            }
            app_options.recent.push_back(std::move(paths));
        }
    }
    window.failure_lang = app_options.lang;
    int app_status = 0;
    app_options.exit_status = &app_status;
    int status = run_window(window, [&](CreationContext& creation) -> std::unique_ptr<AppInterface> {
        return std::make_unique<WelcomeApp>(creation, app_options);
    });
    return status != 0 ? status : app_status;
}
