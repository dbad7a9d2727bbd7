/*
 * Chooses the program's data folder and names the files kept in it. The choice is made in
 * resolve_data_dir from given values only: the data variable, then an absolute XDG data folder,
 * then an absolute home, then the temporary folder. data_dir feeds it the live environment and
 * creates the folder. A font's key is its sorted absolute path texts joined by line feeds.
 * key_hash turns that key into 16 hex digits, and review_file_path joins the family slug and that
 * hash into the review file's name.
 */
#include "base/data_dir.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/text.h"

namespace control {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    // A value that is not valid UTF-8 is treated like an unset variable.
    if (value == nullptr || !is_utf8(value)) return std::nullopt;
    return std::string(value);
}

/// An environment folder is only trusted when it is an absolute path.
std::optional<fs::path> absolute_folder(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    fs::path p(*text);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

}  // namespace

fs::path resolve_data_dir(const DataDirSources& sources) {
    // The data variable is taken unchanged; only the other two sources must be absolute.
    if (sources.data_var) return fs::path(*sources.data_var);
    if (auto xdg = absolute_folder(sources.xdg_data_home)) return *xdg / k_data_folder_name;
    if (auto home = absolute_folder(sources.home))
        return *home / ".local" / "share" / k_data_folder_name;
    return sources.temp / k_data_folder_name;
}

fs::path data_dir() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    // If no temporary folder can be found, "/tmp" is used.
    if (ec) temp = "/tmp";
    const fs::path dir = resolve_data_dir(DataDirSources{
        env_text(k_data_env.data()), env_text("XDG_DATA_HOME"), env_text("HOME"), temp});
    // A failure here is ignored; the folder is returned either way.
    fs::create_directories(dir, ec);
    return dir;
}

bool data_dir_from_environment() { return env_text(k_data_env.data()).has_value(); }

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

std::vector<std::string> path_texts(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& p : paths) out.push_back(path_text(p));
    return out;
}

fs::path normal_absolute(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    // In /x, "fonts/Sans.ufo/" becomes "/x/fonts/Sans.ufo/" with an empty last element, which the
    // next step removes. "/" has no relative path and is kept.
    fs::path normal = (ec ? path : full).lexically_normal();
    // "dir/" keeps an empty last element, which would be a file name of its own.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

std::uint64_t fnv1a64(std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : key) {
        // Each byte is XORed in before the multiply, the order of FNV-1a.
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string key_hash(std::string_view key) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::uint64_t hash = fnv1a64(key);
    std::string out(16, '0');
    // The digits fill from the right, four bits at a time, so leading zeros stay: a hash of 0x1F
    // gives "000000000000001f".
    for (int i = 15; i >= 0; --i, hash >>= 4) out[std::size_t(i)] = k_digits[hash & 0xF];
    return out;
}

std::string font_key(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const auto& p : paths) {
        std::error_code ec;
        fs::path full = fs::absolute(p, ec);
        texts.push_back(path_text(ec ? p : full));
    }
    // Sorting makes the key the same whatever order the files were given in.
    std::sort(texts.begin(), texts.end());  // std::string compares as unsigned bytes
    std::string key;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) key += '\n';
        key += texts[i];
    }
    return key;
}

fs::path review_file_path(std::string_view family, std::string_view key) {
    const fs::path folder = data_dir() / "revues";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The same family and key always give the same name.
    return folder / (file_slug(family) + "-" + key_hash(key) + ".json");
}

}  // namespace control
