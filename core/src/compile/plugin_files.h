// The files of the plugins a build imports, as the build found them: handed to whoever watches
// the source, since a plugin mended on disk changes what the source builds into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace core {

/// One file of a plugin package that a build stamped into its key by its bytes.
struct PluginFile {
    std::filesystem::path path;
    /// The newer of its modification and status-change times, as found before the build read
    /// it: a later edit, of any length, leaves the file with another.
    std::filesystem::file_time_type stamp;

    bool operator==(const PluginFile&) const = default;
};

/// The file time of a count of nanoseconds since 1970, as the system's file times are given.
std::filesystem::file_time_type file_time_of_nanoseconds(std::int64_t nanoseconds);

/// While it lives, the builds of this thread add the plugin files they stamped to `into`, each
/// path once with the first stamp met (the oldest content this thread's builds may have read).
/// One within another collects for the inner one alone until it ends.
class CollectPluginFiles {
public:
    explicit CollectPluginFiles(std::vector<PluginFile>& into);
    ~CollectPluginFiles();
    CollectPluginFiles(const CollectPluginFiles&) = delete;
    CollectPluginFiles& operator=(const CollectPluginFiles&) = delete;

private:
    std::vector<PluginFile>* m_previous;
};

/// Adds the files to this thread's collection, if one lives; nothing otherwise.
void note_plugin_files(const std::vector<PluginFile>& files);

}  // namespace core
