/*
 * Clears leftovers of interrupted work. It scans the folder holding a write's target for that
 * file's temporaries older than a cutoff and removes them. It also hands a check on whether a
 * process number is alive to the core routine that removes abandoned build folders.
 */
#include "base/stale_temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "base/file_io.h"
#include "compile/compiler_process.h"

namespace control {

namespace fs = std::filesystem;

std::size_t remove_stale_temporaries(const fs::path& path, std::chrono::seconds age) {
    // Temporaries are looked for beside the target `write_target` gives; when it fails, nothing is
    // removed.
    const core::Result<fs::path> target = write_target(path);
    if (!target) return 0;
    const std::string name = target->filename().string();
    const fs::path folder = target->parent_path().empty() ? fs::path(".") : target->parent_path();
    // With the default age of one hour, a temporary last written 59 minutes ago is kept and one
    // written 61 minutes ago is removed.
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

bool other_process_running(std::uint32_t pid) {
    // 0 would address our own process group, and numbers past INT_MAX are no process.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    if (static_cast<pid_t>(pid) == ::getpid()) return false;
    // Signal 0 only checks that the process can be addressed; EPERM means the process exists under
    // another user, so it still counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::size_t remove_abandoned_build_folders() { return core::remove_abandoned_build_folders(other_process_running); }

}  // namespace control
