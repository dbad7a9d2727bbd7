// What the application benchmarks share: a shell that ignores every request, a scratch
// folder, and a TrueType font of N square glyphs made once by fontTools.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "main/app_host.h"
#include "platform/app_interface.h"
#include "bench_locations.h"

namespace bench {

struct QuietShell final : control::ShellServices {
    void set_clipboard(const std::string&) override {}
    void request_repaint_after(double) override {}
    void request_close() override {}
    void request_screenshot() override {}
    void withdraw_key(control::Key) override {}
    void withdraw_text(const std::string&) override {}
};

/// Carries out a command as the window does: through App::run, in a frame of its own.
inline void run(control::App& app, const control::AppCommand& command) {
    QuietShell shell;
    control::FrameContext frame(shell, nullptr);
    app.run(command, frame);
}

/// A scratch folder for the whole run.
inline std::filesystem::path bench_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

/// The font of `count` glyphs in the folder, made on first use; empty when it cannot be made.
inline std::filesystem::path square_glyph_font(const std::filesystem::path& folder, int count) {
    const std::filesystem::path font = folder / ("bench-" + std::to_string(count) + ".ttf");
    if (std::filesystem::exists(font)) return font;
    const std::string command = "/usr/bin/python3 " + bench::scripts_folder() + "/app_frame_font.py '" + font.string() + "' " +
                                std::to_string(count);
    if (std::system(command.c_str()) != 0) return {};
    return font;
}

/// An application object on a scratch data folder with the square-glyph font of `count`
/// glyphs open; null, with the benchmark skipped, when the font cannot be made or opened.
inline std::unique_ptr<control::App> open_square_glyph_app(benchmark::State& state, int count) {
    const std::filesystem::path folder = bench_folder();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
    const std::filesystem::path font = square_glyph_font(folder, count);
    if (font.empty()) {
        state.SkipWithError("the benchmark font could not be made");
        return nullptr;
    }
    control::StartOptions start;
    start.fonts = {font};
    control::CreationContext creation;
    auto app = control::app_new(creation, start, control::Lang::En, std::nullopt);
    app->set_host(control::make_app_host(*app, app->edited));
    if (!app->font || app->font->items.size() < static_cast<std::size_t>(count)) {
        state.SkipWithError("the benchmark font did not open");
        return nullptr;
    }
    return app;
}

}  // namespace bench
