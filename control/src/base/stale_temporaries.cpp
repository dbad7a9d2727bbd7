#include "base/stale_temporaries.h"

#include <string>
#include <system_error>

#include "base/file_io.h"

namespace control {

namespace fs = std::filesystem;

std::size_t remove_stale_temporaries(const fs::path& path, std::chrono::seconds age) {
    const core::Result<fs::path> target = write_target(path);
    if (!target) return 0;
    const std::string name = target->filename().string();
    const fs::path folder = target->parent_path().empty() ? fs::path(".") : target->parent_path();
    const fs::file_time_type cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temporary_of(it->path().filename().string(), name)) continue;
        std::error_code entry_ec;
        // The writer creates its temporaries itself, never through a link.
        if (!fs::is_regular_file(it->symlink_status(entry_ec)) || entry_ec) continue;
        const fs::file_time_type written = it->last_write_time(entry_ec);
        if (entry_ec || written >= cutoff) continue;
        if (fs::remove(it->path(), entry_ec)) ++removed;
    }
    return removed;
}

}  // namespace control
