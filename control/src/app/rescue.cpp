/*
 * Finds an export cut short by the end of the program and offers it again. A marker's name carries
 * the process number; markers whose process still runs are skipped, the others are read and
 * deleted, and the newest file they name is kept and then put to the user in a dialog.
 */
#include "app/rescue.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "app/exports.h"
#include "base/data_dir.h"
#include "base/file_io.h"

namespace control {

namespace fs = std::filesystem;

std::optional<std::uint32_t> export_marker_pid(std::string_view file_name) {
    if (!file_name.starts_with(k_export_marker_prefix)) return std::nullopt;
    std::string_view digits = file_name.substr(k_export_marker_prefix.size());
    // The digits are read by hand: one leading "+" is allowed, and any other character refuses the
    // name.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the value stays far below the 64-bit limit; "4294967296" is
        // refused at its last digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<fs::path> scan_for_rescue(const fs::path& exports_folder,
                                        const std::function<bool(std::uint32_t)>& running) {
    std::optional<fs::path> best;
    fs::file_time_type best_time;
    std::error_code ec;
    // A folder that cannot be opened gives no pass at all; an error later on ends the scan but
    // keeps the best file found so far.
    for (fs::directory_iterator it(exports_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path marker = it->path();
        const auto pid = export_marker_pid(marker.filename().string());
        if (!pid || running(*pid)) continue;
        std::error_code time_ec;
        const auto time = fs::last_write_time(marker, time_ec);
        auto text = read_file(marker);
        // Removal is tried before the text or the time is checked, so a marker that cannot be read
        // is dropped too, not met again at the next start.
        std::error_code remove_ec;
        fs::remove(marker, remove_ec);
        if (!text || time_ec) continue;
        const fs::path file(*text);
        std::error_code status_ec;
        if (text->empty() || !fs::is_regular_file(fs::status(file, status_ec))) continue;
        if (!best || time > best_time) {
            best = file;
            best_time = time;
        }
    }
    return best;
}

Notice offer_rescue(Dialogs& dialogs, const fs::path& file, Lang lang) {
    std::string text(tr(lang,
                        "Vellumar Dizuduz s'est fermé pendant l'export de la revue. Rien n'est perdu : la revue est "
                        "enregistrée, et le fichier d'export a été gardé.",
                        "Vellumar Dizuduz closed while exporting the review. Nothing is lost: the review is saved, and "
                        "the export file was kept."));
    text += "\n\n";
    text += path_text(file.filename());
    const std::vector<std::string> buttons = {
        std::string(tr(lang, "Enregistrer sous…", "Save as…")),
        std::string(tr(lang, "Montrer le fichier", "Show the file")),
        std::string(tr(lang, "Plus tard", "Later")),
    };
    // A box that cannot be shown leaves the export kept, as "Later" does.
    const std::optional<std::size_t> answer =
        dialogs.ask("Vellumar Dizuduz", text, MessageLevel::Warning, buttons).chosen;
    // Only the first button saves; with no save dialog available the code falls through past the
    // second test to the kept-file notice.
    if (answer == 0u) {
        const auto destination =
            dialogs.save_file(std::string(tr(lang, "Enregistrer la revue récupérée", "Save the recovered review")),
                              path_text(file.filename()), json_file_filter());
        if (!destination.unavailable) {
            // A cancelled save dialog gives no destination and an empty notice; the file stays
            // where it is.
            if (!destination.destination) return {};
            auto bytes = read_file(file);
            if (!bytes) return Notice::error(path_text(*destination.destination) + " : " + bytes.error());
            return write_export_file(*destination.destination, *bytes, lang);
        }
        // No dialog to save it elsewhere: say where it is kept, as for "Later".
    }
    if (answer == 1u) {
        (void)dialogs.show_in_file_manager(file);
        return {};
    }
    // Reached for "Later", for a box that could not be shown, and for a save with no dialog: the
    // notice gives the kept file's full path.
    std::string later(tr(lang, "Export gardé dans", "Export kept in"));
    later += ' ';
    later += path_text(file);
    return Notice::long_message(std::move(later));
}

}  // namespace control
