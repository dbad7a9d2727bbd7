// Small project files written on the fly: just the glyphs, masters and features a test needs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../temp_folder.h"
#include "source/background_compile.h"
#include "source/load_font.h"
#include "source/loaded_font.h"

namespace control::testutil {

/// What the font's item index finds for each item's name, in item order: two
/// indexes over the same items are equal when these are, however their tables lie.
inline std::vector<std::optional<std::size_t>> item_lookups(const LoadedFont& f) {
    std::vector<std::optional<std::size_t>> found;
    for (const ReviewItem& item : f.items) found.push_back(f.item_named(item.name));
    return found;
}

/// A glyph's JSON: a square of side `size` in every master listed (none: no layer),
/// optionally exported, with one component per base name.
inline std::string glyph_json(const std::string& name, std::vector<std::uint32_t> codes,
                              const std::vector<std::string>& masters = {"m01"}, double size = 100,
                              bool exported = true, const std::vector<std::string>& components = {}) {
    std::ostringstream out;
    out << R"({"name":")" << name << R"(","unicodes":[)";
    for (std::size_t i = 0; i < codes.size(); ++i) out << (i ? "," : "") << codes[i];
    out << R"(],"export":)" << (exported ? "true" : "false") << R"(,"layers":{)";
    for (std::size_t m = 0; m < masters.size(); ++m) {
        out << (m ? "," : "") << '"' << masters[m] << R"(":{"width":)" << size * 2
            << R"(,"contours":[{"nodes":[{"x":0,"y":0,"kind":"Line"},{"x":)" << size << R"(,"y":0,"kind":"Line"},{"x":)"
            << size << R"(,"y":)" << size << R"(,"kind":"Line"}],"closed":true}],"components":[)";
        for (std::size_t c = 0; c < components.size(); ++c)
            out << (c ? "," : "") << R"({"base":")" << components[c] << R"(","xform":[1,0,0,1,0,0]})";
        out << "]}";
    }
    out << "}}";
    return out.str();
}

/// A project document with these glyphs (JSON texts), masters and features.
inline std::string project_json(const std::vector<std::string>& glyphs, const std::string& extra = "") {
    std::string list;
    for (const std::string& g : glyphs) list += (list.empty() ? "" : ",") + g;
    return R"({"info":{"family":"Essai"},"glyphs":[)" + list + "]" + (extra.empty() ? "" : "," + extra) + "}";
}

inline std::filesystem::path write_project(const TempFolder& folder, const std::string& json,
                                           const std::string& file = "essai.vellumar") {
    const std::filesystem::path path = folder / file;
    write_text(path, json);
    return path;
}

struct Waited {
    CompileStatus status;
    int polls = 0;  ///< how many polls answered pending
};

/// Polls as the interface does, a frame at a time, until the compilation ends
/// (or five minutes have passed).
inline Waited wait_for_compilation(const LoadedFont& font) {
    using namespace std::chrono_literals;
    Waited w;
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while ((w.status = poll_compile_status(font)).state == CompileState::Pending &&
           std::chrono::steady_clock::now() < deadline) {
        ++w.polls;
        std::this_thread::sleep_for(16ms);
    }
    return w;
}

/// Waits, five minutes at most, until no compile worker is left.
inline void wait_until_no_worker() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (compile_workers_alive() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

/// The font opened with its background compilation started.
inline LoadedFont open_compiling(const std::filesystem::path& path) {
    auto font = load_font({path}, true);
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(font).value() : LoadedFont{};
}

}  // namespace control::testutil
