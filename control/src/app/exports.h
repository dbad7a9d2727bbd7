// The exports folder and the export of a review to a file: the kept copy, the marker of
// an export in progress, the pruning to the newest exports, the save dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "base/notice.h"
#include "platform/dialogs.h"

namespace control {

/// How many exports the exports folder keeps.
inline constexpr std::size_t k_exports_kept = 20;

/// The marker's name before the process id: ".export-en-cours-" + pid.
inline constexpr std::string_view k_export_marker_prefix = ".export-en-cours-";

/// The data folder's "exports" folder, created with its parents when missing (a failure
/// is left to the writes that follow).
std::filesystem::path exports_dir();

/// "{slug}-controle-passe{N}-{date}.json" (French) or "{slug}-review-pass{N}-{date}.json",
/// the date being the first ten characters of the date-time text.
std::string export_file_name(std::string_view family, Lang lang, std::uint64_t pass_number,
                             std::string_view now_text);

/// Whether the path's file name ends in ".json" exactly; a name whose only dot is its
/// first character has no extension, and ".." is no file name.
bool is_json_path(const std::filesystem::path& path);

/// Deletes the JSON files of the folder past the `keep` newest (equal times keep their
/// listing order), ignoring failures. Other files are never touched.
void prune_json_files(const std::filesystem::path& folder, std::size_t keep = k_exports_kept);

/// The marker of an export in progress by the process `pid`, in the exports folder.
std::filesystem::path export_marker_path(const std::filesystem::path& exports_folder, std::uint32_t pid);

/// The JSON filter of the export dialogs.
std::vector<FileFilter> json_file_filter();

/// The filter of every font format the program opens, for the open dialogs.
FileFilter font_file_filter(Lang lang);

/// Writes an export to where the user wants it, through a temporary file renamed over
/// it: an error "{path} : {reason}", or the message "Revue exportée : {name}".
Notice write_export_file(const std::filesystem::path& destination, std::string_view json, Lang lang);

struct ExportRequest {
    std::filesystem::path exports_folder;
    std::string file_name;  ///< export_file_name
    std::string json;
    Lang lang = Lang::Fr;
    std::uint32_t pid = 0;  ///< the number in the marker's name
    /// Where the export goes when no save dialog can be shown; none: the exports folder.
    std::function<std::optional<std::filesystem::path>()> documents_folder = control::documents_folder;
};

/// The export through the save dialog: keeps a copy in the exports folder and a marker
/// naming it while the dialog is open (so that an export cut short by the end of the
/// program is offered again at the next start), prunes the folder, asks for the
/// destination, removes the marker and writes there. Writes into the exports folder
/// fail silently; a cancelled dialog says nothing. When no dialog can be shown, the
/// export is written into the Documents folder under the export's name, or the first
/// free "stem N.json" there; without a Documents folder, or when it cannot be written,
/// the copy kept in the exports folder is the export, one file and not two. A long
/// message says why no window opened, then where the export is (or why it failed).
Notice export_through_dialog(Dialogs& dialogs, const ExportRequest& request);

}  // namespace control
