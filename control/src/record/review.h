// The review of one font in one mode: passes, the entry of each item seen, marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace control {

inline constexpr std::string_view k_status_ok = "ok";
inline constexpr std::string_view k_status_fix = "fix";

/// A circle with a note dropped on an item's drawing; x and y in font units, y up,
/// always finite (see add_mark and the review reader).
struct Mark {
    double x = 0;
    double y = 0;
    std::string st;  ///< the style it was dropped on; may be empty
    std::string n;   ///< its note; may be empty

    bool operator==(const Mark&) const = default;
};

/// The review of one item in one pass.
struct Entry {
    std::string s;  ///< "ok", "fix", or any other text read from a file, kept as is
    std::string n;  ///< the note
    std::vector<Mark> m;

    bool operator==(const Entry&) const = default;
};

struct Pass {
    /// The item names the pass covers, in order; none means every item of the font.
    std::optional<std::vector<std::string>> list;
    std::map<std::string, Entry, std::less<>> st;  ///< by item name; no entry means not seen yet
    std::optional<std::string> pos;   ///< the item that was current when the pass was left
    std::vector<std::string> before;  ///< path texts of the previous version compared
    std::string created;              ///< date_time_text of its creation

    bool operator==(const Pass&) const = default;
};

struct Review {
    std::string family;
    std::vector<std::string> paths;  ///< path texts as opened, not made absolute
    std::vector<Pass> passes;        ///< at least one once read or made
    std::uint64_t current = 0;       ///< below passes.size() once read or made
    std::vector<std::string> hidden;  ///< style names hidden from the review screen

    bool operator==(const Review&) const = default;
};

/// A pass over every item, created now.
Pass first_pass();

/// A new review: the family, the path texts, one first pass, nothing hidden.
Review new_review(std::string_view family, const std::vector<std::filesystem::path>& paths);

/// The styles a new review hides: with more than four, all but the first, the last and
/// the main one (the first named exactly "Regular", else the middle one).
std::vector<std::string> default_hidden_styles(const std::vector<std::string>& style_names);

// ---- statuses of one pass ------------------------------------------------------------
// Items are named by their entry key (glyph name, or pair name in Joins mode). Every
// operation that changes the pass says so, so that the caller can mark the review dirty.

/// The item's entry, or none.
const Entry* find_entry(const Pass& pass, std::string_view name);

/// The item's status, empty when it has no entry.
std::string_view item_status(const Pass& pass, std::string_view name);

/// With a status: creates the entry when missing and sets the status; "ok" empties the
/// note, another status takes the note when one is given. Marks stay. Without a status:
/// removes the entry, note and marks included.
void set_entry(Pass& pass, std::string_view name, std::optional<std::string_view> status,
               std::optional<std::string_view> note);

enum class FixToggle : std::uint8_t { Flagged, Unflagged };

/// An item "fix" loses its entry (the caller empties its note field); any other becomes
/// "fix" with the note field's text, trimmed, and keeps its marks.
FixToggle toggle_fix(Pass& pass, std::string_view name, std::string_view note_draft);

/// Commits the note field: a non-empty trimmed text flags the item with that note; an
/// empty one erases the note of a "fix" item. Returns whether the pass changed.
bool commit_note(Pass& pass, std::string_view name, std::string_view note_draft);

/// Drops a mark: flags the item, keeping its note (or taking the trimmed note field when
/// it had no entry), and appends the mark with an empty note. Returns the item's number
/// of marks; refuses coordinates that are not finite (nothing changes then).
core::Result<std::size_t> add_mark(Pass& pass, std::string_view name, double x, double y,
                                   std::string_view style, std::string_view note_draft);

/// Sets the note of mark k of the item, untrimmed. Returns false, changing nothing,
/// when the item has no entry or no such mark.
bool set_mark_note(Pass& pass, std::string_view name, std::size_t k, std::string_view note);

struct StatusCounts {
    std::size_t ok = 0;
    std::size_t fix = 0;
    std::size_t total = 0;

    bool operator==(const StatusCounts&) const = default;
};

/// Counts the listed items approved and to fix; other statuses count only in the total.
template <class Names>
StatusCounts count_statuses(const Pass& pass, const Names& names) {
    StatusCounts counts;
    for (const auto& name : names) {
        const std::string_view s = item_status(pass, name);
        if (s == k_status_ok) ++counts.ok;
        else if (s == k_status_fix) ++counts.fix;
        ++counts.total;
    }
    return counts;
}

}  // namespace control
