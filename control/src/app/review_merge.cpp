/*
 * Merges three reviews: it starts from theirs and lays over it each difference between base and
 * mine. Passes are matched across the three reviews by same_pass rather than by index, so
 * deletions, appended passes and per-pass entry changes can be applied in turn. The current pass
 * is then found again by identity, because those edits shift positions.
 */
#include "app/review_merge.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>

namespace control {

namespace {

/// One pass in two reviews: the first pass is always the first; any other is known by
/// its date and its list, which nothing changes once it is made.
bool same_pass(const Pass& a, std::size_t a_index, const Pass& b, std::size_t b_index) {
    // Index 0 matches only index 0, so a later pass that happens to share the first pass's date
    // and list is never taken for it.
    if (a_index == 0 || b_index == 0) return a_index == b_index;
    return a.created == b.created && a.list == b.list;
}

// index is the position of pass in its own review; it tells same_pass whether pass is the first
// pass.
std::optional<std::size_t> find_pass(const std::vector<Pass>& passes, const Pass& pass, std::size_t index) {
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (same_pass(passes[i], i, pass, index)) return i;
    }
    return std::nullopt;
}

std::size_t current_index(const Review& review) {
    // Clamps current into range so that a stale index still names a pass; an empty review gives 0.
    return review.passes.empty() ? 0 : std::min<std::size_t>(review.current, review.passes.size() - 1);
}

template <class T>
void take_if_changed(const T& base, const T& mine, T& out) {
    // mine wins whenever it differs from base, even when theirs changed the same value too.
    if (mine != base) out = mine;
}

// Worked example: base {a:1, b:2}, mine {a:1, b:3, c:4} and out from theirs {a:5, b:2, d:6} give
// {a:5, b:3, c:4, d:6}. Here a, unchanged by mine, keeps theirs, while b and c take mine. A name
// present in base but missing from mine is erased from out. list and created are never touched,
// because they identify the pass.
void apply_pass_changes(const Pass& base, const Pass& mine, Pass& out) {
    std::set<std::string_view> names;
    for (const auto& [name, entry] : base.st) names.insert(name);
    for (const auto& [name, entry] : mine.st) names.insert(name);
    for (const std::string_view name : names) {
        const Entry* was = find_entry(base, name);
        const Entry* now = find_entry(mine, name);
        if (!was && !now) continue;
        if (was && now && *was == *now) continue;
        if (now) out.st.insert_or_assign(std::string(name), *now);
        else if (auto it = out.st.find(name); it != out.st.end()) out.st.erase(it);
    }
    take_if_changed(base.pos, mine.pos, out.pos);
    take_if_changed(base.before, mine.before, out.before);
}

}  // namespace

Review merge_review(const Review& base, const Review& mine, const Review& theirs) {
    Review out = theirs;
    take_if_changed(base.family, mine.family, out.family);
    take_if_changed(base.paths, mine.paths, out.paths);
    take_if_changed(base.hidden, mine.hidden, out.hidden);

    // The file's current pass, known by what it is: the edits below move indices.
    const std::size_t their_current = current_index(theirs);
    const std::optional<Pass> their_current_pass =
        theirs.passes.empty() ? std::nullopt : std::optional(theirs.passes[their_current]);

    // First removes from out every base pass that mine no longer has.
    for (std::size_t i = 0; i < base.passes.size(); ++i) {
        if (find_pass(mine.passes, base.passes[i], i)) continue;
        if (auto at = find_pass(out.passes, base.passes[i], i)) out.passes.erase(out.passes.begin() + std::ptrdiff_t(*at));
    }
    for (std::size_t i = 0; i < mine.passes.size(); ++i) {
        const Pass& pass = mine.passes[i];
        const std::optional<std::size_t> was = find_pass(base.passes, pass, i);
        const std::optional<std::size_t> at = find_pass(out.passes, pass, i);
        if (was && at) apply_pass_changes(base.passes[*was], pass, out.passes[*at]);
        else if (!at && (!was || pass != base.passes[*was])) out.passes.push_back(pass);
    }
    // Keeps out non-empty, so the fallback size() - 1 below cannot wrap.
    if (out.passes.empty()) out.passes.push_back(first_pass());

    // The window that saves stays on its own pass; when that pass went, on the file's.
    std::optional<std::size_t> current;
    if (!mine.passes.empty()) current = find_pass(out.passes, mine.passes[current_index(mine)], current_index(mine));
    if (!current && their_current_pass) current = find_pass(out.passes, *their_current_pass, their_current);
    out.current = current.value_or(out.passes.size() - 1);
    return out;
}

}  // namespace control
