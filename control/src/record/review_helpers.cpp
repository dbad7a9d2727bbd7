/*
 * Implements the non-template review helpers: code point labels, the listing of a folder's "json"
 * files with their last-write times, and the filtering of dropped paths.
 */
#include "base/path_names.h"
#include "record/review_helpers.h"

#include <cstdio>

namespace control {

std::string code_point_labels(std::span<const std::uint32_t> codes) {
    std::string out;
    for (std::uint32_t code : codes) {
        char buffer[16];
        // Pads to four hex digits and grows past them: 0x41 gives "U+0041", 0x1F600 gives
        // "U+1F600"; 16 bytes hold the widest, "U+FFFFFFFF".
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
        if (!out.empty()) out += ' ';
        out += buffer;
    }
    return out;
}

std::vector<TimedFile> list_json_files(const std::filesystem::path& folder) {
    std::vector<TimedFile> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A folder that fails to open, or a failed step, sets ec and ends the listing with what was
    // gathered.
    for (; !ec && it != end; it.increment(ec)) {
        if (path_extension(it->path()) != "json") continue;
        std::error_code time_error;
        const auto time = it->last_write_time(time_error);
        if (time_error) continue;
        out.push_back({time, it->path()});
    }
    return out;
}

std::vector<std::filesystem::path> dropped_paths(std::span<const std::filesystem::path> dropped) {
    std::vector<std::filesystem::path> out;
    for (const auto& path : dropped) {
        // Empty paths are dropped.
        if (!path.empty()) out.push_back(path);
    }
    return out;
}

}  // namespace control
