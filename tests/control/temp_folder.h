// Test helpers: a fresh temporary folder, optionally made the data folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace control::testutil {

/// A new empty folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

/// Points VELLUMAR_CONTROL_DATA at a fresh folder for the life of the object.
class ScopedDataDir {
public:
    ScopedDataDir() {
        if (const char* old = std::getenv("VELLUMAR_CONTROL_DATA")) m_old = old;
        ::setenv("VELLUMAR_CONTROL_DATA", m_folder.path().c_str(), 1);
    }
    ~ScopedDataDir() {
        if (m_old) ::setenv("VELLUMAR_CONTROL_DATA", m_old->c_str(), 1);
        else ::unsetenv("VELLUMAR_CONTROL_DATA");
    }
    const std::filesystem::path& path() const { return m_folder.path(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_folder / p; }

private:
    TempFolder m_folder;
    std::optional<std::string> m_old;
};

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Returns once the system's file clock has moved on, rewriting a probe file in `folder` until
/// its status-change time differs: a file changed afterwards has a newer one than any before.
inline void wait_for_file_clock_tick(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".clock-probe";
    const auto changed_at = [&] {
        write_text(probe, "tick");
        struct stat st{};
        ::stat(probe.c_str(), &st);
        return st.st_ctim;
    };
    const struct timespec first = changed_at();
    for (struct timespec t = first; t.tv_sec == first.tv_sec && t.tv_nsec == first.tv_nsec;) t = changed_at();
    std::filesystem::remove(probe);
}

}  // namespace control::testutil

namespace control::testutil {

/// Sets (or, with nullptr, unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace control::testutil
