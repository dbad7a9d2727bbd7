// Where the program keeps its files: the data folder, the review file names, the font key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

inline constexpr std::string_view k_data_env = "VELLUMAR_CONTROL_DATA";
inline constexpr std::string_view k_data_folder_name = "Vellumar Dizuduz";

/// What the data folder is chosen from; absent means unset or not valid UTF-8.
struct DataDirSources {
    std::optional<std::string> data_var;  ///< VELLUMAR_CONTROL_DATA
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::filesystem::path temp;
};

/// The data folder these sources give, without touching the disk: the variable's value
/// unchanged, else "Vellumar Dizuduz" in $XDG_DATA_HOME (when absolute), else in
/// ~/.local/share, else in the temporary folder.
std::filesystem::path resolve_data_dir(const DataDirSources& sources);

/// The data folder from the environment as it is now, created with its parents
/// (a failure to create it is left to the file operations that follow).
std::filesystem::path data_dir();

/// Whether VELLUMAR_CONTROL_DATA names the data folder now: set, and valid UTF-8 (a
/// value that is not is ignored, and the user's own data folder is used).
bool data_dir_from_environment();

/// The path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);
std::vector<std::string> path_texts(const std::vector<std::filesystem::path>& paths);

/// The path made absolute (left as given when it cannot be) and lexically normal,
/// without a trailing separator: "fonts/Sans.ufo/" and "/x/fonts/Sans.ufo" are one.
std::filesystem::path normal_absolute(const std::filesystem::path& path);

/// The 64-bit FNV-1a hash of the key's bytes.
std::uint64_t fnv1a64(std::string_view key);

/// fnv1a64 as exactly 16 lower-case hexadecimal digits.
std::string key_hash(std::string_view key);

/// The key of an opened font: its files made absolute (without touching them), as
/// path texts, sorted by bytes, joined by line feeds. The order of the files does not
/// matter.
std::string font_key(const std::vector<std::filesystem::path>& paths);

/// A file-name part made of a family name: "a"-"z", "0"-"9" and single inner hyphens;
/// "fonte" when nothing is left.
std::string file_slug(std::string_view family);

/// The review file of a font: data folder / "revues" / slug-hash.json (the folder
/// "revues" is created when missing).
std::filesystem::path review_file_path(std::string_view family, std::string_view key);

}  // namespace control
