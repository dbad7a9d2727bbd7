// What the application benchmarks share: a shell that ignores every request, a scratch
// folder, and a TrueType font of N square glyphs made once by fontTools.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app_interface.h"

namespace bench {

struct QuietShell final : control::ShellServices {
    void set_clipboard(const std::string&) override {}
    void request_repaint_after(double) override {}
    void request_close() override {}
    void request_screenshot() override {}
    void withdraw_key(control::Key) override {}
    void withdraw_text(const std::string&) override {}
};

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
    const std::string command = "/usr/bin/python3 " VELLUMAR_BENCH_DIR "/app_frame_font.py '" + font.string() + "' " +
                                std::to_string(count);
    if (std::system(command.c_str()) != 0) return {};
    return font;
}

}  // namespace bench
