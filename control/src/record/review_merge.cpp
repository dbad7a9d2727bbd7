#include "record/review_merge.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace control {

namespace {

/// One pass in two reviews: the first pass is always the first; any other is known by
/// its date and its list, which nothing changes once it is made.
bool same_pass(const Pass& a, std::size_t a_index, const Pass& b, std::size_t b_index) {
    if (a_index == 0 || b_index == 0) return a_index == b_index;
    return a.created == b.created && a.list == b.list;
}

/// Where `passes` holds the pass `from[index]`. Two passes made in the same second over
/// the same list cannot be told apart but by their order: the k-th of them in one review
/// is the k-th in the other.
std::optional<std::size_t> find_pass(const std::vector<Pass>& passes, const std::vector<Pass>& from,
                                     std::size_t index) {
    const Pass& pass = from[index];
    std::size_t earlier = 0;
    for (std::size_t j = 0; j < index; ++j)
        if (same_pass(from[j], j, pass, index)) ++earlier;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (same_pass(passes[i], i, pass, index) && earlier-- == 0) return i;
    }
    return std::nullopt;
}

std::size_t current_index(const Review& review) {
    return review.passes.empty() ? 0 : std::min<std::size_t>(review.current, review.passes.size() - 1);
}

template <class T>
void take_if_changed(const T& base, const T& mine, T& out) {
    if (mine != base) out = mine;
}

/// Approving an item empties its note as a consequence, not as a decision about the note:
/// a note written elsewhere meanwhile outlives it.
bool note_emptied_by_approval(const Entry& base, const Entry& mine) {
    return mine.s == k_status_ok && base.s != k_status_ok && mine.n.empty() && !base.n.empty();
}

/// Where and on which style a mark sits: what tells one mark from another. Its note is a
/// field of the mark that either side may change.
bool same_place(const Mark& a, const Mark& b) { return a.x == b.x && a.y == b.y && a.st == b.st; }

/// The file's marks with this window's own mark changes applied: marks it dropped are
/// appended, marks it removed are removed, notes it changed are changed.
std::vector<Mark> merge_marks(const std::vector<Mark>& base, const std::vector<Mark>& mine, std::vector<Mark> out) {
    if (base == mine) return out;
    // Pair this window's marks with the ones it started from, by place, in order.
    std::vector<bool> base_kept(base.size(), false);
    std::vector<std::optional<std::size_t>> from(mine.size());
    for (std::size_t j = 0; j < mine.size(); ++j) {
        for (std::size_t i = 0; i < base.size(); ++i) {
            if (!base_kept[i] && same_place(base[i], mine[j])) {
                base_kept[i] = true;
                from[j] = i;
                break;
            }
        }
    }
    const auto find_in_out = [&](const Mark& mark) {
        auto exact = std::find(out.begin(), out.end(), mark);
        if (exact != out.end()) return exact;
        return std::find_if(out.begin(), out.end(), [&](const Mark& m) { return same_place(m, mark); });
    };
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base_kept[i]) continue;
        if (auto at = find_in_out(base[i]); at != out.end()) out.erase(at);
    }
    for (std::size_t j = 0; j < mine.size(); ++j) {
        if (from[j]) {
            const Mark& was = base[*from[j]];
            if (was.n == mine[j].n) continue;
            // A mark removed elsewhere whose note was written here comes back with it.
            if (auto at = find_in_out(was); at != out.end()) at->n = mine[j].n;
            else out.push_back(mine[j]);
            continue;
        }
        // Already there (the same change brought in twice): not doubled.
        if (std::count(out.begin(), out.end(), mine[j]) > std::count(base.begin(), base.end(), mine[j])) continue;
        out.push_back(mine[j]);
    }
    return out;
}

void apply_pass_changes(const Pass& base, const Pass& mine, Pass& out) {
    // Both maps are ordered by name: one walk in step finds every item this window changed.
    const auto put = [&](const std::string& name, const Entry* was, const Entry* now) {
        auto at = out.st.find(name);
        std::optional<Entry> merged = merge_entry(was, now, at == out.st.end() ? nullptr : &at->second);
        if (merged) out.st.insert_or_assign(name, std::move(*merged));
        else if (at != out.st.end()) out.st.erase(at);
    };
    auto b = base.st.begin();
    auto m = mine.st.begin();
    while (b != base.st.end() || m != mine.st.end()) {
        if (m == mine.st.end() || (b != base.st.end() && b->first < m->first)) {
            put(b->first, &b->second, nullptr);
            ++b;
        } else if (b == base.st.end() || m->first < b->first) {
            put(m->first, nullptr, &m->second);
            ++m;
        } else {
            if (b->second != m->second) put(m->first, &b->second, &m->second);
            ++b;
            ++m;
        }
    }
    take_if_changed(base.pos, mine.pos, out.pos);
    take_if_changed(base.before, mine.before, out.before);
}

}  // namespace

std::optional<Entry> merge_entry(const Entry* base, const Entry* mine, const Entry* theirs) {
    const auto copy = [](const Entry* e) { return e ? std::optional(*e) : std::nullopt; };
    if (!base && !mine) return copy(theirs);
    if (base && mine && *base == *mine) return copy(theirs);
    // Removed here: the entry goes, note and marks with it, as unflagging does.
    if (!mine) return std::nullopt;
    // Removed elsewhere but changed here: it comes back as this window has it.
    if (base && !theirs) return *mine;
    const Entry none;
    const Entry& b = base ? *base : none;
    const Entry& t = theirs ? *theirs : none;
    Entry out;
    out.s = mine->s != b.s ? mine->s : t.s;
    if (mine->n == b.n || (note_emptied_by_approval(b, *mine) && t.n != b.n)) out.n = t.n;
    else out.n = mine->n;
    out.m = merge_marks(b.m, mine->m, t.m);
    return out;
}

Review merge_review(const Review& base, const Review& mine, const Review& theirs) {
    Review out = theirs;
    take_if_changed(base.family, mine.family, out.family);
    take_if_changed(base.paths, mine.paths, out.paths);
    take_if_changed(base.hidden, mine.hidden, out.hidden);

    // The file's current pass, known by what it is: the edits below move indices.
    const std::size_t their_current = current_index(theirs);

    // From the last: a pass removed leaves the places of the alike passes before it.
    for (std::size_t i = base.passes.size(); i-- > 0;) {
        if (find_pass(mine.passes, base.passes, i)) continue;
        if (auto at = find_pass(out.passes, base.passes, i)) out.passes.erase(out.passes.begin() + std::ptrdiff_t(*at));
    }
    for (std::size_t i = 0; i < mine.passes.size(); ++i) {
        const Pass& pass = mine.passes[i];
        const std::optional<std::size_t> was = find_pass(base.passes, mine.passes, i);
        const std::optional<std::size_t> at = find_pass(out.passes, mine.passes, i);
        if (was && at) apply_pass_changes(base.passes[*was], pass, out.passes[*at]);
        else if (!at && (!was || pass != base.passes[*was])) out.passes.push_back(pass);
    }
    if (out.passes.empty()) out.passes.push_back(first_pass());

    // The window that saves stays on its own pass; when that pass went, on the file's.
    std::optional<std::size_t> current;
    if (!mine.passes.empty()) current = find_pass(out.passes, mine.passes, current_index(mine));
    if (!current && !theirs.passes.empty()) current = find_pass(out.passes, theirs.passes, their_current);
    out.current = current.value_or(out.passes.size() - 1);
    return out;
}

Review merge_rescue_copy(const Review& window, const Review& copy, const std::optional<Review>& copy_base) {
    Review base;
    if (copy_base) {
        base = *copy_base;
    } else {
        // Not known what the copy started from, nor which side is newer: the copy fills
        // in what the window lacks (a status, a note, its marks) and overrides nothing;
        // an entry it lacks is one it never had.
        base = copy;
        for (std::size_t i = 0; i < base.passes.size(); ++i) {
            Pass& pass = base.passes[i];
            const std::optional<std::size_t> at = find_pass(window.passes, base.passes, i);
            for (auto& [name, entry] : pass.st) {
                const Entry* theirs = at ? find_entry(window.passes[*at], name) : nullptr;
                entry.s = theirs && !theirs->s.empty() ? entry.s : std::string();
                entry.n = theirs && !theirs->n.empty() ? entry.n : std::string();
                entry.m.clear();
            }
        }
    }
    Review out = merge_review(base, copy, window);
    if (!window.passes.empty()) {
        const std::size_t current = current_index(window);
        if (auto at = find_pass(out.passes, window.passes, current)) out.current = *at;
    }
    return out;
}

}  // namespace control
