/*
 * Shared helpers for the fuzz targets: a failing check aborts after printing its reason, each
 * target gets one scratch folder per process, input members are written out as files or cut apart
 * at separator lines, and a loaded font's items are drawn through the outline cache. The scratch
 * folders sit in a static map, so a target name yields the same folder for the whole run, removed
 * when the process exits normally. open_and_draw loads a file and then draws it, and
 * check_saves_and_reads_back round-trips a review through its JSON text.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "record/review_file.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "view/outline_cache.h"

namespace fuzz {

namespace {

// Bounds the work per input: the first eight items and the last one are drawn, each in at most
// four styles.
constexpr std::size_t k_drawn_items = 8;
constexpr std::size_t k_drawn_styles = 4;

/// Removes the folder when the process ends normally.
struct Scratch {
    std::filesystem::path path;
    // Errors are ignored because the process is ending and there is nothing left to report them
    // to.
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

// The detail goes on a second line only when it is non-empty; abort makes the fuzzer keep the
// input as a crash.
void fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

const std::filesystem::path& fixtures_folder() {
    static const std::filesystem::path folder = VELLUMAR_FUZZ_FIXTURES;
    return folder;
}

const std::filesystem::path& scratch_folder(std::string_view target) {
    // std::less<> lets find take the string_view without building a string; the map is static and
    // never erased, so returned references stay valid.
    static std::map<std::string, std::unique_ptr<Scratch>, std::less<>> folders;
    auto found = folders.find(target);
    if (found == folders.end()) {
        auto scratch = std::make_unique<Scratch>();
        // The process id in the name keeps parallel fuzzing processes out of each other's folders.
        scratch->path = std::filesystem::temp_directory_path() /
                        ("vellumar-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
        std::error_code error;
        // Anything left by an earlier process with the same id is cleared before the folder is
        // made again.
        std::filesystem::remove_all(scratch->path, error);
        std::filesystem::create_directories(scratch->path, error);
        check(!error, "cannot make the scratch folder", scratch->path.string() + ": " + error.message());
        found = folders.emplace(std::string(target), std::move(scratch)).first;
    }
    return found->second->path;
}

void write_member(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    // Parent folders are made so nested member paths can be written; the check covers this step as
    // well as the write.
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    check(!error && out.good(), "cannot write a member of the scratch folder", file.string());
}

std::string numbered_name(std::string_view stem, std::size_t n, std::string_view extension) {
    // Built in steps: GCC 12 wrongly warns of an overlapping copy in "f" + std::to_string(n).
    std::string name(stem);
    name += std::to_string(n);
    name += extension;
    return name;
}

// Always yields at least one member; no separator line gives the whole input as one member. For
// "x\n", a separator line, "\ny", the first member ends one byte before the separator's line, so
// it is "x" without its line feed, and the last is "y".
std::vector<std::string_view> split_members(std::string_view bytes) {
    std::vector<std::string_view> members;
    std::size_t start = 0;
    for (std::size_t line = 0;;) {
        const std::size_t end = std::min(bytes.find('\n', line), bytes.size());
        if (bytes.substr(line, end - line) == k_member_separator) {
            // The line feed before the separator ends the separator, not the member.
            members.push_back(bytes.substr(start, line == start ? 0 : line - 1 - start));
            // min keeps start inside the text when the separator is the last line and has no line
            // feed.
            start = std::min(end + 1, bytes.size());
        }
        if (end == bytes.size()) break;
        line = end + 1;
    }
    members.push_back(bytes.substr(start));
    return members;
}

void draw_items(const control::LoadedFont& font) {
    control::OutlineCache outlines;
    const std::size_t count = font.items.size();
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < std::min(count, k_drawn_items); ++i) drawn.push_back(i);
    // The last item is added so the far end of the list is drawn too.
    if (count > k_drawn_items) drawn.push_back(count - 1);
    const std::size_t styles = std::min(font.styles.size(), k_drawn_styles);
    for (const std::size_t item : drawn) {
        for (std::size_t style = 0; style < styles; ++style) {
            const std::string& name = font.items[item].name;
            const auto outline = outlines.get(&font, nullptr, name, style, false);
            // A second look is the cached entry itself, as the next frame finds it.
            check(outline == outlines.get(&font, nullptr, name, style, false), "the outline cache lost an entry",
                  name);
            // Only that these run matters; their results are dropped.
            control::item_advance_at(font, item, style);
            control::item_contour_count(font, item, style);
        }
    }
}

void check_saves_and_reads_back(const control::Review& review, std::string_view what) {
    const std::string written = control::review_json(review);
    const core::Result<control::Review> again = control::parse_review(written);
    // The detail carries the parse error and the written JSON, so a failure can be reproduced from
    // the log.
    fuzz::check(again.ok(), std::string(what) + " does not save", (again ? "" : again.error()) + "\n" + written);
    // Dereferencing is reached only when the check above passed, since a failed check aborts.
    fuzz::check(*again == review, std::string(what) + " reads back changed", written);
}

// Returns whether the file opened; a refusal must still carry an error text.
bool open_and_draw(const std::filesystem::path& path) {
    core::Result<control::LoadedFont> font = control::load_font({path}, false);
    if (!font) {
        check(!font.error().empty(), "a font that does not open says nothing", path.string());
        return false;
    }
    draw_items(*font);
    return true;
}

}  // namespace fuzz
