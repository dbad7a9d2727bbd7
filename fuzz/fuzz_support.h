// What the fuzz targets share: the entry point, a check that stops the run on a broken
// promise, a scratch folder per target, members cut at separator lines, and the review
// screen's drawing of a font as opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace control {
struct LoadedFont;
struct Review;
}

namespace fuzz {

/// The input as text (the readers take bytes as chars).
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Stops the run with `what` and `detail` on standard error: the engine reports the
/// input as a crash, the replay fails the test.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

/// The repository's tests/fixtures, which some targets copy a member into.
const std::filesystem::path& fixtures_folder();

/// A folder of its own for this process and target, made on first use (empty) and
/// removed at exit; the same folder for every input of the run.
const std::filesystem::path& scratch_folder(std::string_view target);

/// Writes the bytes as the whole file, making its folders; a failure stops the run (the
/// scratch folder is the target's own, so it is a fault of the harness).
void write_member(const std::filesystem::path& file, std::string_view bytes);

/// stem, n and extension joined: "f2.fea".
std::string numbered_name(std::string_view stem, std::size_t n, std::string_view extension);

/// The line that separates the members of a folder input.
inline constexpr std::string_view k_member_separator = "%%";

/// The input cut at every line that is exactly `k_member_separator`: the first member is
/// what comes before the first such line; an input without one is one member.
std::vector<std::string_view> split_members(std::string_view bytes);

/// Draws the font as the review screen does: the outlines of the first items (and of
/// the last) in the first styles, each filled into its mesh, and their advances.
void draw_items(const control::LoadedFont& font);

/// Checks that the review, `what` (as "a merged review"), saves and reads back the same.
void check_saves_and_reads_back(const control::Review& review, std::string_view what);

/// Opens the file or folder as the program opens a font (no compilation) and draws
/// it; true when it opened.
bool open_and_draw(const std::filesystem::path& path);

}  // namespace fuzz
