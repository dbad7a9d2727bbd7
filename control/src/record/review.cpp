/*
 * Builds new reviews and keeps the entries of a pass in its map keyed by item name. set_entry is
 * the one place that creates, updates or removes an entry. toggle_fix, commit_note and add_mark
 * choose the status and the note, then hand them to set_entry. Marks are appended only after
 * set_entry has made sure the entry exists.
 */
#include "record/review.h"

#include <cmath>

#include "base/clock_text.h"
#include "base/data_dir.h"
#include "base/text.h"

namespace control {

Pass first_pass() {
    Pass pass;
    pass.created = now_string();
    return pass;
}

Review new_review(std::string_view family, const std::vector<std::filesystem::path>& paths) {
    Review review;
    review.family = std::string(family);
    review.paths = path_texts(paths);
    review.passes.push_back(first_pass());
    return review;
}

std::vector<std::string> default_hidden_styles(const std::vector<std::string>& style_names) {
    const std::size_t count = style_names.size();
    // Four styles or fewer hide nothing.
    if (count <= 4) return {};
    // Without a style named exactly "Regular", the middle index is the main one: with 7 styles it
    // is 3.
    std::size_t main = count / 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (style_names[i] == "Regular") {
            main = i;
            break;
        }
    }
    std::vector<std::string> hidden;
    // Starting at 1 and stopping before count-1 keeps the first and last styles. With 6 styles and
    // "Regular" at 2, styles 1, 3 and 4 are hidden.
    for (std::size_t i = 1; i + 1 < count; ++i) {
        if (i != main) hidden.push_back(style_names[i]);
    }
    return hidden;
}

const Entry* find_entry(const Pass& pass, std::string_view name) {
    const auto it = pass.st.find(name);
    return it == pass.st.end() ? nullptr : &it->second;
}

std::string_view item_status(const Pass& pass, std::string_view name) {
    const Entry* entry = find_entry(pass, name);
    return entry ? std::string_view(entry->s) : std::string_view();
}

void set_entry(Pass& pass, std::string_view name, std::optional<std::string_view> status,
               std::optional<std::string_view> note) {
    if (!status) {
        // Removal drops the status, note and marks together. A name with no entry is simply left
        // alone.
        if (const auto it = pass.st.find(name); it != pass.st.end()) pass.st.erase(it);
        return;
    }
    auto it = pass.st.find(name);
    // The transparent comparator lets find take a string_view, but emplace needs an owned key.
    if (it == pass.st.end()) it = pass.st.emplace(std::string(name), Entry{}).first;
    Entry& entry = it->second;
    entry.s = std::string(*status);
    // An approval empties the note but keeps the marks. Another status with no note given keeps
    // the old note.
    if (*status == k_status_ok) entry.n.clear();
    else if (note) entry.n = std::string(*note);
}

FixToggle toggle_fix(Pass& pass, std::string_view name, std::string_view note_draft) {
    if (item_status(pass, name) == k_status_fix) {
        set_entry(pass, name, std::nullopt, std::nullopt);
        return FixToggle::Unflagged;
    }
    // A note is always passed here, so an empty trimmed draft sets an empty note and does not keep
    // the old one.
    set_entry(pass, name, k_status_fix, trim_space(note_draft));
    return FixToggle::Flagged;
}

bool commit_note(Pass& pass, std::string_view name, std::string_view note_draft) {
    const std::string_view note = trim_space(note_draft);
    if (!note.empty()) {
        set_entry(pass, name, k_status_fix, note);
        return true;
    }
    // An empty draft keeps the "fix" status but clears the note. On any other item it changes
    // nothing and returns false.
    if (item_status(pass, name) == k_status_fix) {
        set_entry(pass, name, k_status_fix, std::string_view());
        return true;
    }
    return false;
}

core::Result<std::size_t> add_mark(Pass& pass, std::string_view name, double x, double y,
                                   std::string_view style, std::string_view note_draft) {
    // A coordinate without a JSON number form would make the review file unreadable.
    if (!std::isfinite(x) || !std::isfinite(y))
        return core::fail("repère refusé : coordonnées non finies");
    const Entry* existing = find_entry(pass, name);
    // An existing entry keeps its note even when the draft holds text. Only a new entry takes the
    // trimmed draft.
    const std::string note = existing ? existing->n : std::string(trim_space(note_draft));
    set_entry(pass, name, k_status_fix, note);
    // This find always succeeds, because set_entry with a status leaves the entry in the map.
    auto& marks = pass.st.find(name)->second.m;
    marks.push_back(Mark{x, y, std::string(style), {}});
    // The count includes the new mark, so the first mark dropped on an item returns 1.
    return marks.size();
}

bool set_mark_note(Pass& pass, std::string_view name, std::size_t k, std::string_view note) {
    const auto it = pass.st.find(name);
    // k is zero-based against the entry's marks.
    if (it == pass.st.end() || k >= it->second.m.size()) return false;
    it->second.m[k].n = std::string(note);
    return true;
}

}  // namespace control
