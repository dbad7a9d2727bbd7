/*
 * Gathers, per thread, the plugin files that builds stamped. A CollectPluginFiles scope points the
 * thread's target at its vector and puts back the previous target when it ends, so nested scopes
 * feed only the innermost. note_plugin_files appends to whichever target is live.
 */
#include "compile/plugin_files.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace core {

namespace {

// Null while no CollectPluginFiles lives on this thread, so notes are dropped.
thread_local std::vector<PluginFile>* t_collected = nullptr;

}  // namespace

std::filesystem::file_time_type file_time_of_nanoseconds(std::int64_t nanoseconds) {
    using namespace std::chrono;
    const sys_time<std::chrono::nanoseconds> sys{std::chrono::nanoseconds(nanoseconds)};
    // The cast brings the converted time to file_time_type's own duration, which need not be
    // nanoseconds.
    return time_point_cast<std::filesystem::file_time_type::duration>(file_clock::from_sys(sys));
}

CollectPluginFiles::CollectPluginFiles(std::vector<PluginFile>& into) : m_previous(std::exchange(t_collected, &into)) {}

CollectPluginFiles::~CollectPluginFiles() { t_collected = m_previous; }

void note_plugin_files(const std::vector<PluginFile>& files) {
    if (t_collected == nullptr) return;
    for (const PluginFile& file : files) {
        // Matches by path only, so the first stamp noted for a path stays and later ones are
        // ignored.
        const bool known = std::any_of(t_collected->begin(), t_collected->end(),
                                       [&](const PluginFile& f) { return f.path == file.path; });
        if (!known) t_collected->push_back(file);
    }
}

}  // namespace core
