/*
 * Builds the names and paths of review exports, trims the exports folder to its newest JSON files
 * and carries out an export. In export_through_dialog the kept copy is written first and the
 * marker second, so a marker only ever names a copy that exists; pruning follows, so the new copy
 * counts among the kept ones. The marker is removed as soon as the dialog returns, whatever the
 * user chose. When no dialog could be shown, export_without_dialog tries the Documents folder and
 * falls back on the kept copy.
 */
#include "app/exports.h"

#include <algorithm>
#include <system_error>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/path_names.h"
#include "record/review_helpers.h"

namespace control {

namespace fs = std::filesystem;

fs::path exports_dir() {
    fs::path folder = data_dir() / "exports";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string export_file_name(std::string_view family, Lang lang, std::uint64_t pass_number,
                             std::string_view now_text) {
    std::string name = file_slug(family);
    name += '-';
    name += tr(lang, "controle-passe", "review-pass");
    name += std::to_string(pass_number);
    name += '-';
    // substr never throws at position 0: a date-time text shorter than ten characters is kept
    // whole.
    name += now_text.substr(0, 10);
    name += ".json";
    return name;
}

bool is_json_path(const fs::path& path) { return path_extension(path) == "json"; }

void prune_json_files(const fs::path& folder, std::size_t keep) {
    std::vector<TimedFile> files = list_json_files(folder);
    if (files.size() <= keep) return;
    // Sorted newest first, so the indices from `keep` on are the oldest: with keep 20 and 23
    // files, indices 20 to 22 are deleted.
    std::stable_sort(files.begin(), files.end(), [](const TimedFile& a, const TimedFile& b) { return a.time > b.time; });
    for (std::size_t i = keep; i < files.size(); ++i) {
        std::error_code ec;
        fs::remove(files[i].path, ec);
    }
}

fs::path export_marker_path(const fs::path& exports_folder, std::uint32_t pid) {
    std::string name(k_export_marker_prefix);
    name += std::to_string(pid);
    return exports_folder / name;
}

std::vector<FileFilter> json_file_filter() { return {FileFilter{"JSON", {"*.json"}}}; }

FileFilter font_file_filter(Lang lang) {
    return {std::string(tr(lang, "Fontes et sources", "Fonts and sources")),
            {"*.vellumar", "*.quillvane", "*.glyphs", "*.glyphspackage", "*.ufo", "*.designspace", "*.ttf", "*.otf",
             "*.woff", "*.woff2"}};
}

Notice write_export_file(const fs::path& destination, std::string_view json, Lang lang) {
    if (auto written = write_user_file(destination, json); !written)
        return Notice::error(path_text(destination) + " : " + written.error());
    std::string text(tr(lang, "Revue exportée", "Review exported"));
    text += tr(lang, " : ", ": ");
    text += path_text(destination.filename());
    return Notice::message(std::move(text));
}

namespace {

/// The export when no save dialog could be shown (`why`): a file of its own name in the
/// Documents folder; without one, or when the Documents folder takes nothing, the copy
/// kept in the exports folder is the export (written again only when keeping it failed).
/// The message says why no window opened, then names the file, else the first failure.
Notice export_without_dialog(const ExportRequest& request, const std::string& why, bool kept) {
    std::string told(tr(request.lang, "La fenêtre d'enregistrement n'a pas pu s'ouvrir", "The save window could not open"));
    told += " (";
    told += why;
    told += "). ";
    std::vector<fs::path> files;
    // An empty `documents_folder` function, or one returning no folder, leaves the exports copy as
    // the only candidate.
    if (std::optional<fs::path> documents = request.documents_folder ? request.documents_folder() : std::nullopt)
        files.push_back(unused_file_name(*documents, request.file_name));
    files.push_back(request.exports_folder / request.file_name);
    std::optional<std::string> failed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Only the last candidate, the exports copy, can be skipped. When it was kept, it is
        // reported without being written again; when it was not, it gets a second try here.
        const bool already_written = kept && i + 1 == files.size();
        if (!already_written) {
            if (auto written = write_file_whole(files[i], request.json); !written) {
                // Only the first failure is kept. A failed Documents write then falls through to
                // the exports copy.
                if (!failed) failed = path_text(files[i]) + " : " + written.error();
                continue;
            }
        }
        told += tr(request.lang, "Revue exportée dans", "Review exported to");
        told += ' ';
        told += path_text(files[i]);
        return Notice::long_message(std::move(told));
    }
    // The exports copy is always a candidate, and this line is reached only after every candidate
    // hit `continue`, which first records a failure, so `failed` is always set here.
    return Notice::long_message(told + *failed);
}

}  // namespace

Notice export_through_dialog(Dialogs& dialogs, const ExportRequest& request) {
    const fs::path kept = request.exports_folder / request.file_name;
    const fs::path marker = export_marker_path(request.exports_folder, request.pid);
    const bool kept_written = static_cast<bool>(write_file_whole(kept, request.json));
    // The marker's content is the kept copy's path text, written only when that copy exists.
    if (kept_written) (void)write_file_whole(marker, path_text(kept));
    prune_json_files(request.exports_folder);
    const auto destination = dialogs.save_file(std::string(tr(request.lang, "Exporter la revue", "Export the review")),
                                               request.file_name, json_file_filter());
    std::error_code ec;
    // Removed before any outcome is handled, so a cancel or an unavailable dialog clears it too.
    fs::remove(marker, ec);
    if (destination.unavailable)
        return export_without_dialog(request, dialog_trouble_text(*destination.unavailable, request.lang), kept_written);
    // A cancelled dialog gives an empty notice.
    if (!destination.destination) return {};
    return write_export_file(*destination.destination, request.json, request.lang);
}

}  // namespace control
