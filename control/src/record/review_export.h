// The exported review of one pass (JSON with French keys): building it, writing it
// exactly, reading its statuses back, and the list to fix as clipboard text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/review.h"
#include "json/reader.h"
#include "json/writer.h"
#include "result.h"
#include "base/lang.h"
#include "base/review_mode.h"

namespace control {

/// A mark as exported: coordinates rounded to whole font units.
struct Repere {
    double x = 0;
    double y = 0;
    std::string style;  ///< empty: dropped on every style
    std::string note;

    bool operator==(const Repere&) const = default;
};

/// One item left to fix, its fields named by the file's keys.
struct FixItem {
    std::string nom;     ///< the item's name
    std::string car;     ///< the item's characters, empty when it has none
    std::string code;    ///< its code points: "U+0061 U+006E"
    std::string groupe;  ///< the group's label in the interface language
    std::string note;
    std::vector<Repere> reperes;
    std::vector<std::string> glyphes;  ///< a pair's glyphs as shaped in the main style
    std::string mesure;                ///< a pair's join label in the main style

    bool operator==(const FixItem&) const = default;
};

/// One exported pass. The fields bear the file's keys and come in the order written.
struct ReviewExport {
    std::string police;       ///< the review's family
    std::string fichier;      ///< the font's file names joined by ", "
    std::string application;  ///< "Vellumar Dizuduz 1.2.0"
    std::uint64_t passe = 1;  ///< counted from 1
    std::string exporte;      ///< now_string at export
    std::uint64_t total = 0;
    std::uint64_t vus = 0;         ///< valides + a_corriger
    std::uint64_t valides = 0;     ///< items "ok"
    std::uint64_t a_corriger = 0;  ///< items "fix"
    std::optional<std::string> position;  ///< the current item; written null when absent
    ReviewMode mode = ReviewMode::Glyphs;  ///< "liaisons": true, written in the joins mode only
    std::vector<FixItem> liste_a_corriger;
    std::map<std::string, std::string> statuts;  ///< in byte order of the names

    bool operator==(const ReviewExport&) const = default;
};

/// The program's name and version as the export names them.
std::string application_text();

/// Marks as exported, in order: x and y rounded to whole numbers, halves away from zero.
std::vector<Repere> marks_to_reperes(const std::vector<Mark>& marks);
/// Exported marks back as marks, copied as they are.
std::vector<Mark> reperes_to_marks(const std::vector<Repere>& reperes);

// ---- building -------------------------------------------------------------------------

/// What the export of the current pass is made from. The application fills it; the item
/// details that only the loaded font knows come through `describe`, called for the items
/// to fix alone.
struct ExportSource {
    std::string_view family;
    std::span<const std::filesystem::path> font_paths;  ///< empty without a font
    const Pass* pass = nullptr;
    std::uint64_t pass_index = 0;
    std::span<const std::string_view> item_names;  ///< the pass's item list, in order
    std::optional<std::size_t> position;           ///< index into item_names
    ReviewMode mode = ReviewMode::Glyphs;
    std::string exported;  ///< now_string
    /// Fills car, code, groupe, glyphes and mesure of the item at that index.
    std::function<void(std::size_t, FixItem&)> describe;
};

ReviewExport build_review_export(const ExportSource& source);

/// The last component of each path as text, in order; paths without one are skipped.
std::vector<std::string> source_file_names(std::span<const std::filesystem::path> paths);

// ---- writing --------------------------------------------------------------------------

core::json::Value write_repere(const Repere& repere);
core::json::Value write_fix_item(const FixItem& item);
/// The export file's text: pretty JSON, two-space indentation, no final line feed.
std::string write_review_export(const ReviewExport& record);

// ---- reading --------------------------------------------------------------------------

/// Reads one exported mark from an object (members in any order, unknown ones skipped,
/// a member twice refused) or from an array of up to four fields in the order x, y,
/// style, note; missing fields take 0 or empty. A null x or y is read as a coordinate
/// that is not finite (NaN): that is how a non-finite coordinate is written, and the
/// import skips such a mark instead of refusing the item's other marks. False, with the
/// error in the reader, for any other value or a member of the wrong type.
bool read_repere(core::json::Reader& r, Repere& out);

/// The entries an exported file describes.
struct ImportedEntries {
    std::map<std::string, Entry, std::less<>> entries;
    /// By item name, the marks left out because a coordinate is not finite: a review
    /// holding one could not be saved and read back.
    std::map<std::string, std::size_t, std::less<>> skipped_marks;

    std::size_t skipped_mark_count() const;
};

/// Reads an exported review: the statuses "ok" and "fix" of its "statuts" object, "fix"
/// entries with the note and marks of their element of "liste_a_corriger". The error is
/// the JSON reader's text with its position, or "pas de « statuts » dans ce fichier"
/// when the root is no object or has no "statuts" object. Faults elsewhere are tolerated.
core::Result<ImportedEntries> read_review_export(std::string_view text);

/// Whether the text is a review file (a rescue copy is one) rather than an export: its
/// root is an object with a "passes" member and no "statuts". False for text that does
/// not parse.
bool is_review_file_text(std::string_view text);

/// The mode an exported text declares: its root's boolean "liaisons" (true for the joins),
/// or none when the text does not parse, its root is no object or the member is missing or
/// not a boolean.
std::optional<ReviewMode> review_export_mode(std::string_view text);

/// The refusal to import a file of the other mode (a file without "liaisons" counts as
/// a glyph review), or none when the modes agree.
std::optional<std::string> import_mode_refusal(std::optional<ReviewMode> file_mode, ReviewMode mode, Lang lang);

/// Keeps the entries (and skipped marks) whose names are among the pass's item names.
void keep_listed_entries(ImportedEntries& imported, std::span<const std::string_view> item_names);

/// "N statut(s) importé(s) dans la passe P", with the skipped marks when there are some.
std::string import_done_text(std::size_t kept, std::uint64_t pass_number, std::size_t skipped_marks,
                             Lang lang);

// ---- clipboard ------------------------------------------------------------------------

/// The clipboard copy of the list to fix: the text to put there (none when nothing is
/// flagged, the clipboard is then left alone) and the message to show.
struct FixListCopy {
    std::optional<std::string> clipboard;
    std::string message;
};
FixListCopy fix_list_copy(std::span<const FixItem> items, Lang lang);

}  // namespace control
