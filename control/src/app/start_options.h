// What the application object is asked to do at start, and the window size it keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/review_mode.h"
#include "record/status_filter.h"

namespace control {

enum class SideTab : std::uint8_t { Fix, Groups };
enum class MainTab : std::uint8_t { Review, Font };

/// What the command line asked the application object to do at start.
struct StartOptions {
    std::optional<std::uint64_t> pass;  ///< as typed: 1 is the first pass
    std::optional<SideTab> side_tab;
    std::optional<MainTab> main_tab;
    std::vector<std::filesystem::path> fonts;
    std::vector<std::string> keys;
    std::optional<std::filesystem::path> compare;
    std::optional<std::filesystem::path> import;
    std::optional<std::string> glyph;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::string> group;
    std::optional<std::string> note;
    std::optional<std::filesystem::path> export_;  ///< --export=
    std::optional<std::filesystem::path> links_report;
    bool new_pass = false;
    bool show_old = false;
    bool fix = false;
    ReviewMode review_mode = ReviewMode::Glyphs;  ///< --links: the joins
    std::optional<StatusFilter> mode;             ///< --mode=: the status filter

    bool operator==(const StartOptions&) const = default;
};

struct WindowSize {
    float w = 0;
    float h = 0;

    bool operator==(const WindowSize&) const = default;
};

}  // namespace control
