/*
 * Turns a pass of a review into an export record, writes that record as pretty JSON, and reads an
 * export back into entries to import. Building walks the item names in order and copies statuses,
 * notes and rounded marks from the pass. Reading goes through a streaming JSON reader where each
 * helper consumes exactly one value. A value of the wrong type is skipped or spoils the value
 * holding it, while broken JSON fails the whole read. Members named twice mostly count by their
 * later value.
 */
#include "record/review_export.h"

#include <cmath>
#include <limits>

#include "base/data_dir.h"
#include "base/text.h"
#include "base/version.h"
#include "record/review_file.h"
#include "record/review_helpers.h"

namespace control {

namespace fs = std::filesystem;
using core::json::Reader;
using core::json::Value;
using Kind = Reader::Kind;

std::string application_text() {
    std::string_view line = version_line();
    // Only one trailing newline is removed from the version line.
    if (line.ends_with('\n')) line.remove_suffix(1);
    return std::string(line);
}

std::vector<Repere> marks_to_reperes(const std::vector<Mark>& marks) {
    std::vector<Repere> out;
    out.reserve(marks.size());
    // std::round rounds halves away from zero, as the export promises.
    for (const Mark& m : marks) out.push_back({std::round(m.x), std::round(m.y), m.st, m.n});
    return out;
}

std::vector<Mark> reperes_to_marks(const std::vector<Repere>& reperes) {
    std::vector<Mark> out;
    out.reserve(reperes.size());
    // Coordinates come back as read, including the NaN given for a null one; the import filters
    // those out.
    for (const Repere& r : reperes) out.push_back({r.x, r.y, r.style, r.note});
    return out;
}

// ---- building -------------------------------------------------------------------------

std::vector<std::string> source_file_names(std::span<const fs::path> paths) {
    std::vector<std::string> names;
    for (const fs::path& p : paths) {
        // A path with no filename part, such as one ending in a separator, adds no name.
        const fs::path name = p.filename();
        if (name.empty()) continue;
        names.push_back(path_text(name));
    }
    return names;
}

ReviewExport build_review_export(const ExportSource& source) {
    ReviewExport out;
    out.police = std::string(source.family);
    for (const std::string& name : source_file_names(source.font_paths)) {
        // Names are joined with a comma and a space: "a.ufo" and "b.ufo" give "a.ufo, b.ufo".
        if (!out.fichier.empty()) out.fichier += ", ";
        out.fichier += name;
    }
    out.application = application_text();
    // The export numbers passes from 1, while the review indexes them from 0.
    out.passe = source.pass_index + 1;
    out.exporte = source.exported;
    out.total = source.item_names.size();
    out.mode = source.mode;
    // A position past the item list is left as none.
    if (source.position && *source.position < source.item_names.size())
        out.position = std::string(source.item_names[*source.position]);
    // Without a pass, the header fields are filled, but the counts stay 0 and the lists stay
    // empty.
    if (!source.pass) return out;
    for (std::size_t k = 0; k < source.item_names.size(); ++k) {
        const std::string_view name = source.item_names[k];
        const Entry* entry = find_entry(*source.pass, name);
        if (!entry) continue;
        // Every status is exported, other texts included, but only "ok" and "fix" are counted.
        out.statuts.insert_or_assign(std::string(name), entry->s);
        if (entry->s == k_status_ok) {
            ++out.valides;
        } else if (entry->s == k_status_fix) {
            ++out.a_corriger;
            FixItem& item = out.liste_a_corriger.emplace_back();
            item.nom = std::string(name);
            // describe may fill the item from its index k. It runs before the note and marks are
            // set, so those two always come from the entry.
            if (source.describe) source.describe(k, item);
            item.note = entry->n;
            item.reperes = marks_to_reperes(entry->m);
        }
    }
    // Only approved and flagged items count as seen; other statuses appear in statuts but not in
    // vus.
    out.vus = out.valides + out.a_corriger;
    return out;
}

// ---- writing --------------------------------------------------------------------------

Value write_repere(const Repere& repere) {
    Value v = Value::object();
    v.set("x", repere.x);
    v.set("y", repere.y);
    // An empty style is left out of the mark rather than written as an empty string.
    if (!repere.style.empty()) v.set("style", repere.style);
    v.set("note", repere.note);
    return v;
}

Value write_fix_item(const FixItem& item) {
    Value v = Value::object();
    v.set("nom", item.nom);
    v.set("car", item.car);
    v.set("code", item.code);
    v.set("groupe", item.groupe);
    v.set("note", item.note);
    // Empty reperes and glyphes arrays are left out, as is an empty mesure. The name, character,
    // code, group and note are always written.
    if (!item.reperes.empty()) {
        Value marks = Value::array();
        for (const Repere& r : item.reperes) marks.push(write_repere(r));
        v.set("reperes", std::move(marks));
    }
    if (!item.glyphes.empty()) {
        Value glyphs = Value::array();
        for (const std::string& g : item.glyphes) glyphs.push(g);
        v.set("glyphes", std::move(glyphs));
    }
    if (!item.mesure.empty()) v.set("mesure", item.mesure);
    return v;
}

std::string write_review_export(const ReviewExport& record) {
    Value::Array fix_list;
    fix_list.reserve(record.liste_a_corriger.size());
    for (const FixItem& item : record.liste_a_corriger) fix_list.push_back(write_fix_item(item));
    Value::Object statuses;  // the map is already in byte order, each name once
    statuses.reserve(record.statuts.size());
    for (const auto& [name, status] : record.statuts) statuses.emplace_back(name, status);

    Value root = Value::object();
    root.set("police", record.police);
    root.set("fichier", record.fichier);
    root.set("application", record.application);
    root.set("passe", record.passe);
    root.set("exporte", record.exporte);
    root.set("total", record.total);
    root.set("vus", record.vus);
    root.set("valides", record.valides);
    root.set("a_corriger", record.a_corriger);
    root.set("position", record.position ? Value(*record.position) : Value());
    // liaisons is written only in joins mode. review_export_mode reads a file without it as having
    // no mode, and import_mode_refusal treats that as glyphs.
    if (record.mode == ReviewMode::Joins) root.set("liaisons", true);
    root.set("liste_a_corriger", std::move(fix_list));
    root.set("statuts", std::move(statuses));
    return core::json::to_pretty_string(root);
}

// ---- reading --------------------------------------------------------------------------

namespace {

constexpr std::string_view k_no_statuses = "pas de « statuts » dans ce fichier";

/// Walks the members of an object; `on_member(key, reader)` must consume the value.
/// The key is copied, since the reader reuses its buffer for the next string.
template <class F>
bool read_members(Reader& r, F&& on_member) {
    return r.read_map(core::json::Expected{"a map"}, [&](Reader::Map& map) {
        for (;;) {
            std::string_view key_view;
            bool has = false;
            // A false from next_key means broken text; has false means the object ended cleanly.
            if (!map.next_key(key_view, has)) return false;
            if (!has) return true;
            const std::string key(key_view);
            if (!map.value_start() || !on_member(key, r)) return false;
        }
    });
}

template <class F>
bool read_elements(Reader& r, F&& on_element) {
    return r.read_seq(core::json::Expected{"a sequence"}, [&](Reader::Seq& seq) {
        // i counts elements from 0, and the array form of a mark relies on it to tell x, y, style
        // and note apart.
        for (std::size_t i = 0;; ++i) {
            bool has = false;
            if (!seq.next(has)) return false;
            if (!has) return true;
            if (!on_element(i, r)) return false;
        }
    });
}

/// Reads any one value for its syntax and nothing else. Unlike the reader's quick skip,
/// it also refuses numbers out of range, as a whole parse of the text would; nesting is
/// bounded by the reader's depth budget.
bool skip_any(Reader& r) {
    switch (r.peek_kind()) {
    case Kind::Null:
        return r.read_unit();
    case Kind::Bool: {
        bool b = false;
        return r.read_bool(b);
    }
    case Kind::Number: {
        double d = 0;
        return r.read_f64(d);
    }
    case Kind::String: {
        std::string s;
        return r.read_string(s);
    }
    case Kind::Array:
        // Recursion goes through read_elements and read_members, so each nested value is checked
        // the same way as the root.
        return read_elements(r, [](std::size_t, Reader& rr) { return skip_any(rr); });
    case Kind::Object:
        return read_members(r, [](const std::string&, Reader& rr) { return skip_any(rr); });
    case Kind::Invalid:
        break;
    }
    return r.skip_value();  // fails with the reader's own text for what it found
}

/// A string when one comes, else the value skipped and `out` left empty; false only
/// when the text is broken.
bool read_string_or_skip(Reader& r, std::optional<std::string>& out) {
    // A value that is not a string leaves out empty rather than holding "", so an element whose
    // nom is not a string is dropped.
    if (r.peek_kind() != Kind::String) {
        out.reset();
        return skip_any(r);
    }
    // Emplacing before the read means a key given twice keeps its later string.
    out.emplace();
    return r.read_string(*out);
}

// One field of a Repere, by its index in the order x, y, style, note. A value of the
// wrong type is consumed and spoils the mark, without failing the reader.
bool read_repere_field(Reader& r, std::size_t index, Repere& out, bool& spoiled) {
    const Kind kind = r.peek_kind();
    // Indexes 0 and 1 are coordinates. A number goes into x or y. A null gives NaN without
    // spoiling the mark, and the import's finite check later drops it.
    if (index < 2) {
        double& coordinate = index == 0 ? out.x : out.y;
        if (kind == Kind::Number) return r.read_f64(coordinate);
        if (kind == Kind::Null) {
            coordinate = std::numeric_limits<double>::quiet_NaN();
            return skip_any(r);
        }
    } else if (kind == Kind::String) {
        // Indexes 2 and 3 take strings into style and note; any other type spoils the mark.
        return r.read_string(index == 2 ? out.style : out.note);
    }
    spoiled = true;
    return skip_any(r);
}

/// Reads one mark, consuming its value whatever it holds: false when the text is
/// broken, else `valid` says whether it is a Repere.
bool read_repere_lenient(Reader& r, Repere& out, bool& valid) {
    static constexpr std::string_view k_keys[] = {"x", "y", "style", "note"};
    // out is reset so that nothing from an earlier read survives into this mark.
    out = Repere{};
    bool spoiled = false;
    bool ok = true;
    switch (r.peek_kind()) {
    case Kind::Object: {
        // Bit i of seen stands for key k_keys[i]. A key given twice spoils the mark, though its
        // later value is still read.
        unsigned seen = 0;
        ok = read_members(r, [&](const std::string& key, Reader& rr) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (key != k_keys[i]) continue;
                if (seen & (1u << i)) spoiled = true;
                seen |= 1u << i;
                return read_repere_field(rr, i, out, spoiled);
            }
            // Unknown keys are skipped and do not spoil the mark.
            return skip_any(rr);
        });
        break;
    }
    case Kind::Array:
        ok = read_elements(r, [&](std::size_t i, Reader& rr) {
            // More than four elements spoil the mark. Fewer leave the rest at their defaults: [3,
            // 4] gives x 3, y 4, and an empty style and note.
            if (i >= 4) {
                spoiled = true;
                return skip_any(rr);
            }
            return read_repere_field(rr, i, out, spoiled);
        });
        break;
    // A mark that is neither an object nor an array is consumed and spoils.
    default:
        spoiled = true;
        ok = skip_any(r);
    }
    // valid needs both that the text read and that no field was spoiled.
    valid = ok && !spoiled;
    return ok;
}

/// What an element of "liste_a_corriger" gives its name.
struct Annotation {
    std::string note;
    std::optional<std::vector<Repere>> marks;  ///< none when "reperes" did not read
};

bool read_fix_element(Reader& r, std::map<std::string, Annotation, std::less<>>& out) {
    // An element that is not an object is skipped without failing the read.
    if (r.peek_kind() != Kind::Object) return skip_any(r);
    std::optional<std::string> name;
    std::optional<std::string> note;
    std::optional<std::vector<Repere>> marks;
    const bool ok = read_members(r, [&](const std::string& key, Reader& rr) {
        if (key == "nom") return read_string_or_skip(rr, name);
        if (key == "note") return read_string_or_skip(rr, note);
        if (key != "reperes") return skip_any(rr);
        // A later reperes member replaces an earlier one, and one that does not read clears it.
        marks.reset();
        if (rr.peek_kind() != Kind::Array) return skip_any(rr);
        std::vector<Repere> list;
        bool all_valid = true;
        const bool read = read_elements(rr, [&](std::size_t, Reader& r3) {
            bool valid = false;
            // The mark is read straight into the list. A spoiled mark stays there, but it causes
            // the whole list to be refused.
            if (!read_repere_lenient(r3, list.emplace_back(), valid)) return false;
            all_valid = all_valid && valid;
            return true;
        });
        // One invalid mark drops every mark of the element, and marks stays none.
        if (read && all_valid) marks = std::move(list);
        return read;
    });
    if (!ok) return false;
    // An element without a string nom annotates nothing.
    if (!name) return true;
    Annotation& a = out[*name];
    // A later element with the same name replaces the note, with an empty one when it gives no
    // note.
    a.note = note.value_or(std::string());
    // A later element whose marks do not read leaves the earlier marks in place.
    if (marks) a.marks = std::move(marks);
    return true;
}

/// Reads the whole text as one JSON document whose object members go to
/// `on_member`; any other root is skipped. Fails with the reader's text.
template <class F>
core::Result<bool> read_root(std::string_view text, F&& on_member) {
    // Invalid UTF-8 is refused before the reader sees any of the text.
    if (!is_utf8(text)) return core::fail("stream did not contain valid UTF-8");
    Reader r(text);
    const bool is_object = r.peek_kind() == Kind::Object;
    const bool ok = is_object ? read_members(r, on_member) : skip_any(r);
    // Both the read and finish must pass; if either fails, the result carries the reader's error
    // text.
    if (!ok || !r.finish()) return core::fail(r.error_text());
    // True only for an object root. A well-formed document of another kind gives false, not an
    // error.
    return is_object;
}

}  // namespace

bool read_repere(Reader& r, Repere& out) {
    bool valid = false;
    if (!read_repere_lenient(r, out, valid)) return false;
    // Unlike the lenient read, a spoiled mark fails the reader here, with this message.
    if (!valid) return r.fail_here("invalid value: expected struct Repere");
    return true;
}

core::Result<ImportedEntries> read_review_export(std::string_view text) {
    // The members as last given: a member named twice counts by its later value.
    std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> statuses;
    std::map<std::string, Annotation, std::less<>> annotations;
    auto root = read_root(text, [&](const std::string& key, Reader& r) {
        if (key == "statuts") {
            // A later statuts member replaces an earlier one. One that is not an object leaves
            // none, which fails the import.
            statuses.reset();
            if (r.peek_kind() != Kind::Object) return skip_any(r);
            statuses.emplace();
            return read_members(r, [&](const std::string& name, Reader& rr) {
                // Every member is kept in file order, even one whose value is not a string. That
                // value stays empty, so the loop below can undo an earlier status of the same
                // name.
                return read_string_or_skip(rr, statuses->emplace_back(name, std::nullopt).second);
            });
        }
        if (key == "liste_a_corriger") {
            // A later liste_a_corriger replaces every annotation from an earlier one.
            annotations.clear();
            if (r.peek_kind() != Kind::Array) return skip_any(r);
            return read_elements(r, [&](std::size_t, Reader& rr) { return read_fix_element(rr, annotations); });
        }
        return skip_any(r);
    });
    if (!root) return root.failure();
    // A root that is not an object and a root with no statuts object give the same failure.
    if (!*root || !statuses) return core::fail(std::string(k_no_statuses));

    ImportedEntries out;
    // Walking in file order lets the last member of a name decide: "ok" then "fix" gives "fix",
    // while "fix" then 3 removes the entry.
    for (auto& [name, status] : *statuses) {
        if (!status || (*status != k_status_fix && *status != k_status_ok)) {
            out.entries.erase(name);  // a later value that is no status undoes an earlier one
            continue;
        }
        Entry entry;
        entry.s = *status;
        // Only "fix" entries take notes and marks from the annotations; an "ok" entry is imported
        // bare.
        if (entry.s == k_status_fix) {
            if (auto it = annotations.find(name); it != annotations.end()) {
                entry.n = it->second.note;
                if (it->second.marks) {
                    for (const Mark& m : reperes_to_marks(*it->second.marks)) {
                        // Null coordinates became NaN when read. Such marks are counted per name
                        // and not imported.
                        if (std::isfinite(m.x) && std::isfinite(m.y)) entry.m.push_back(m);
                        else ++out.skipped_marks[name];
                    }
                }
            }
        }
        out.entries.insert_or_assign(name, std::move(entry));
    }
    return out;
}

bool is_review_file_text(std::string_view text) {
    bool passes = false, statuses = false;
    auto root = read_root(text, [&](const std::string& key, Reader& r) {
        passes = passes || key == "passes";
        statuses = statuses || key == "statuts";
        return skip_any(r);
    });
    // A review file has passes and no statuts. A text that has both is not taken as a review file.
    return root && *root && passes && !statuses;
}

std::optional<ReviewMode> review_export_mode(std::string_view text) {
    std::optional<ReviewMode> mode;
    auto root = read_root(text, [&](const std::string& key, Reader& r) {
        // Only the last liaisons member counts, and a value that is not a bool there leaves no
        // mode.
        if (key != "liaisons") return skip_any(r);
        mode.reset();
        if (r.peek_kind() != Kind::Bool) return skip_any(r);
        bool liaisons = false;
        if (!r.read_bool(liaisons)) return false;
        mode = liaisons ? ReviewMode::Joins : ReviewMode::Glyphs;
        return true;
    });
    // Broken text also gives no mode, the same as a file without liaisons.
    if (!root) return std::nullopt;
    return mode;
}

std::optional<std::string> import_mode_refusal(std::optional<ReviewMode> file_mode, ReviewMode mode, Lang lang) {
    // A file with no mode counts as a glyph review.
    const ReviewMode of_file = file_mode.value_or(ReviewMode::Glyphs);
    if (of_file == mode) return std::nullopt;
    if (of_file == ReviewMode::Joins)
        return std::string(tr(lang,
                              "Cette revue porte sur les liaisons : passez en mode Liaisons (L) pour l'importer.",
                              "This review is about joins: switch to Joins mode (L) to import it."));
    return std::string(tr(lang, "Cette revue porte sur les glyphes : passez en mode Glyphes (L) pour l'importer.",
                          "This review is about glyphs: switch to Glyphs mode (L) to import it."));
}

std::size_t ImportedEntries::skipped_mark_count() const {
    std::size_t n = 0;
    // Sums the per-name counts: 2 skipped marks on one item and 1 on another give 3.
    for (const auto& [name, count] : skipped_marks) n += count;
    return n;
}

void keep_listed_entries(ImportedEntries& imported, std::span<const std::string_view> item_names) {
    ImportedEntries kept;
    for (const std::string_view name : item_names) {
        // extract moves each node without copying it. Names not in the list are dropped along with
        // the old maps.
        if (auto it = imported.entries.find(name); it != imported.entries.end())
            kept.entries.insert(imported.entries.extract(it));
        if (auto it = imported.skipped_marks.find(name); it != imported.skipped_marks.end())
            kept.skipped_marks.insert(imported.skipped_marks.extract(it));
    }
    imported = std::move(kept);
}

std::string import_done_text(std::size_t kept, std::uint64_t pass_number, std::size_t skipped_marks, Lang lang) {
    std::string text = std::to_string(kept);
    text += tr(lang, " statut(s) importé(s) dans la passe ", " status(es) imported into pass ");
    text += std::to_string(pass_number);
    // The clause about skipped marks appears only when at least one mark was skipped.
    if (skipped_marks > 0) {
        text += tr(lang, " ; ", "; ");
        text += std::to_string(skipped_marks);
        text += tr(lang, " repère(s) ignoré(s), coordonnées non finies", " mark(s) skipped, coordinates not finite");
    }
    return text;
}

// ---- clipboard ------------------------------------------------------------------------

FixListCopy fix_list_copy(std::span<const FixItem> items, Lang lang) {
    // An empty list gives no text to copy, only the message.
    if (items.empty()) return {std::nullopt, std::string(tr(lang, "Rien à corriger pour l'instant.", "Nothing to fix yet."))};
    std::string text;
    const std::vector<std::string> lines = fix_list_lines(items, lang);
    for (const std::string& line : lines) {
        // Comparing each line's address with the first line's puts a newline between lines and
        // none after the last.
        if (&line != &lines.front()) text += '\n';
        text += line;
    }
    // The message counts the lines that were joined.
    std::string message = std::to_string(lines.size());
    message += tr(lang, " glyphe(s) copié(s)", " glyph(s) copied");
    return {std::move(text), std::move(message)};
}

}  // namespace control
