/*
 * Removes the temporary files that staged writes of a path left behind in its target's folder once
 * they are older than a given age, and returns how many went. The path is first resolved through
 * its links, so the temporaries beside the final file are the ones looked for. Each folder entry
 * must match the "<name>.XXXXXX.tmp" pattern, be a regular file that is not a link, and have a
 * modification time before the cutoff.
 */
#include "app/stale_temporaries.h"

#include <string>
#include <string_view>
#include <system_error>

#include "app/file_io.h"

namespace control {

namespace fs = std::filesystem;

namespace {

/// Whether `name` is `target` + "." + six letters or digits + ".tmp".
bool is_temporary_of(std::string_view name, std::string_view target) {
    constexpr std::string_view k_suffix = ".tmp";
    constexpr std::size_t k_random = 6;
    // For the target "a.json" (6 bytes), only names of 6 + 1 + 6 + 4 = 17 bytes pass.
    if (name.size() != target.size() + 1 + k_random + k_suffix.size()) return false;
    if (!name.starts_with(target) || !name.ends_with(k_suffix) || name[target.size()] != '.') return false;
    for (const char c : name.substr(target.size() + 1, k_random)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

std::size_t remove_stale_temporaries(const fs::path& path, std::chrono::seconds age) {
    const core::Result<fs::path> target = write_target(path);
    // A chain of links that cannot be resolved removes nothing.
    if (!target) return 0;
    const std::string name = target->filename().string();
    // A bare file name has an empty parent, so the current folder is scanned.
    const fs::path folder = target->parent_path().empty() ? fs::path(".") : target->parent_path();
    const fs::file_time_type cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code ec;
    // A listing error ends the scan, and the files already removed are still counted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temporary_of(it->path().filename().string(), name)) continue;
        std::error_code entry_ec;
        // The writer creates its temporaries itself, never through a link.
        if (!fs::is_regular_file(it->symlink_status(entry_ec)) || entry_ec) continue;
        const fs::file_time_type written = it->last_write_time(entry_ec);
        // A time at or after the cutoff means the file is younger than `age`; a time that cannot
        // be read also leaves the file.
        if (entry_ec || written >= cutoff) continue;
        // remove returns false for a file that is already gone, so that file is not counted.
        if (fs::remove(it->path(), entry_ec)) ++removed;
    }
    return removed;
}

}  // namespace control
