// Statuses, notes and marks of the current pass, and the counts the screens show.
#include "app/app.h"

#include "links/join_verdict.h"

namespace control {

Pass* App::pass() {
    Review& review = m_keeper.review();
    if (review.passes.empty()) return nullptr;
    // Clamps the stored index to the last pass: with 3 passes and current 5, the third pass is
    // returned. It returns null only when there are no passes.
    return &review.passes[std::min<std::size_t>(review.current, review.passes.size() - 1)];
}

const Pass* App::pass() const { return const_cast<App*>(this)->pass(); }

void App::set_entry(std::size_t item, std::optional<std::string_view> status, std::optional<std::string_view> note) {
    Pass* p = pass();
    if (!p) return;
    control::set_entry(*p, item_name(item), status, note);
    // The item is marked dirty after every call made with a pass, whether or not the entry
    // changed.
    mark_item_dirty(item_name(item));
}

void App::toggle_fix() {
    const std::optional<std::size_t> item = current_item();
    Pass* p = pass();
    if (!item || !p) return;
    // The note draft is cleared only when the toggle reports the item unflagged; otherwise the
    // draft is kept.
    if (control::toggle_fix(*p, item_name(*item), edited.note_draft) == FixToggle::Unflagged) {
        edited.note_draft.clear();
    }
    mark_item_dirty(item_name(*item));
}

void App::commit_note() {
    const std::optional<std::size_t> item = current_item();
    Pass* p = pass();
    if (!item || !p) return;
    if (control::commit_note(*p, item_name(*item), edited.note_draft)) mark_item_dirty(item_name(*item));
}

std::optional<std::size_t> App::add_mark(std::size_t item, double x, double y, std::string_view style) {
    Pass* p = pass();
    if (!p || !font || item >= font->items.size()) return std::nullopt;
    core::Result<std::size_t> count = control::add_mark(*p, item_name(item), x, y, style, edited.note_draft);
    if (!count) return std::nullopt;
    // The returned count is the number of marks after adding, so the new mark sits at count minus
    // one. A count of 3 selects mark 2, with an empty note draft and focus on its note field.
    edited.selected_mark = *count - 1;
    edited.mark_note_draft.clear();
    edited.focus_mark_note = true;
    mark_item_dirty(item_name(item));
    return *count;
}

void App::set_mark_note(std::size_t item, std::size_t mark, std::string_view note) {
    Pass* p = pass();
    if (p && control::set_mark_note(*p, item_name(item), mark, note)) mark_item_dirty(item_name(item));
}

void App::remove_mark(std::size_t item, std::size_t mark) {
    Pass* p = pass();
    if (!p) return;
    const auto found = p->st.find(item_name(item));
    if (found == p->st.end() || mark >= found->second.m.size()) return;
    found->second.m.erase(found->second.m.begin() + std::ptrdiff_t(mark));
    // After the erase, later marks shift down by one, so any selection index could now point at
    // another mark; it is dropped.
    edited.selected_mark.reset();
    mark_item_dirty(found->first);
}

std::string_view App::item_status(std::size_t item) const {
    const Pass* p = pass();
    return p ? control::item_status(*p, item_name(item)) : std::string_view();
}

void App::open_mark_note(const cmd::OpenMarkNote& open) {
    if (const Entry* entry = entry_of(open.item); entry && open.mark < entry->m.size()) {
        edited.selected_mark = open.mark;
        edited.mark_note_draft = entry->m[open.mark].n;
        // The note field takes focus only when the keyboard did not ask for this.
        edited.focus_mark_note = !open.keyboard_asked;
    }
    key_feed.await_field();
}

const Entry* App::entry_of(std::size_t item) const {
    const Pass* p = pass();
    return p ? find_entry(*p, item_name(item)) : nullptr;
}

StatusCounts App::count_statuses(std::span<const std::size_t> list) const {
    StatusCounts counts;
    const Pass* p = pass();
    for (std::size_t item : list) {
        const std::string_view s = p ? control::item_status(*p, item_name(item)) : std::string_view();
        if (s == k_status_ok) ++counts.ok;
        else if (s == k_status_fix) ++counts.fix;
    }
    // The total counts every listed item, including those with neither status: 5 items with 2 ok
    // and 1 fix give ok 2, fix 1 and total 5.
    counts.total = list.size();
    return counts;
}

JoinVerdict App::join_verdict(std::size_t item) const { return join_verdict(item, visible_styles()); }

JoinVerdict App::join_verdict(std::size_t item, std::span<const std::size_t> visible) const {
    if (!font || item >= font->items.size()) return JoinVerdict::NotMeasured;
    // The scratch vector is reused between calls. It holds one slot per visible style, in order,
    // and the slot is null where that item and style have no measurement.
    m_verdict_scratch.clear();
    for (std::size_t style : visible) {
        auto found = join_walk.measurements.find({item, style});
        m_verdict_scratch.push_back(found == join_walk.measurements.end() ? nullptr : &found->second);
    }
    const bool touching = join_walk.touching_groups.contains(font->items[item].group);
    return control::join_verdict(m_verdict_scratch, touching, font->upm);
}

std::size_t App::count_suspicious() const {
    // The verdicts do not read the statuses: a change of one entry leaves the count as it is.
    const std::pair key(list_revision(), nav.group_filter);
    // The count is worked out again only when the list revision or the group filter changes.
    if (m_suspicious_key == key) return m_suspicious;
    m_suspicious_key = key;
    const std::vector<std::size_t>& visible = visible_styles();
    m_suspicious = control::count_suspicious(
        nav.items.size(), [this, &visible](std::size_t p) { return join_verdict(nav.items[p], visible); },
        [this](std::size_t p) { return font->items[nav.items[p]].group; }, nav.group_filter);
    return m_suspicious;
}

namespace {

/// Beyond this many entries changed between two counts, the whole list is counted again.
constexpr std::size_t k_entries_followed = 256;

// Stored per list position in m_counted, so a later change can be taken back out of the totals it
// was added to.
enum Counted : std::uint8_t { k_counted_neither, k_counted_ok, k_counted_fix };

Counted counted_as(std::string_view status) {
    if (status == k_status_ok) return k_counted_ok;
    if (status == k_status_fix) return k_counted_fix;
    return k_counted_neither;
}

/// Adds (`step` 1) or takes away (`step` -1) one item counted as `how`.
void tally(StatusCounts& counts, Counted how, int step) {
    // The size is stepped through a signed value so that a step of -1 subtracts: ok 4 with step -1
    // becomes 3.
    if (how == k_counted_ok) counts.ok = std::size_t(std::ptrdiff_t(counts.ok) + step);
    else if (how == k_counted_fix) counts.fix = std::size_t(std::ptrdiff_t(counts.fix) + step);
}

}  // namespace

void App::note_entry_changed(std::string_view name) {
    // A step not written down here counts as a change of the whole list.
    if (m_entries_changed.size() < k_entries_followed) {
        m_entries_changed.emplace_back(name);
        ++m_entry_revisions;
    }
    ++m_revision;
}

void App::count_whole_list() const {
    m_counts = ListCounts{};
    m_counted.assign(nav.items.size(), k_counted_neither);
    // The total is set before the font check, so with no font the total is the list size and every
    // other count is zero.
    m_counts.statuses.total = nav.items.size();
    if (!font) return;
    const Pass* p = pass();
    // With no entries in the pass, no status lookup is made and every item counts as neither.
    const bool any_status = p && !p->st.empty();
    for (std::size_t pos = 0; pos < nav.items.size(); ++pos) {
        const std::size_t item = nav.items[pos];
        const Counted how = any_status ? counted_as(control::item_status(*p, item_name(item))) : k_counted_neither;
        m_counted[pos] = how;
        tally(m_counts.statuses, how, 1);
        // Positions are appended in ascending order, which keeps the fixes sorted for the binary
        // search in count_entry_again().
        if (how == k_counted_fix) m_counts.fixes.push_back(pos);
        const std::uint32_t g = font->items[item].group;
        // Groups at or past k_char_group_count still count toward the list's statuses but get no
        // per-group tally.
        if (g >= k_char_group_count) continue;
        ++m_counts.groups[g].total;
        tally(m_counts.groups[g], how, 1);
    }
    if (changes) {
        for (std::size_t item : nav.items) m_counts.changed += changes->contains(font->items[item].name) ? 1 : 0;
    }
}

void App::count_entry_again(std::string_view name) const {
    const std::optional<std::size_t> pos = position_of_name(name);
    // A name no longer in the list, or beyond the counted positions, is ignored.
    if (!pos || *pos >= m_counted.size()) return;
    const Counted was = Counted(m_counted[*pos]);
    const Counted now = counted_as(item_status(nav.items[*pos]));
    if (was == now) return;
    m_counted[*pos] = now;
    tally(m_counts.statuses, was, -1);
    tally(m_counts.statuses, now, 1);
    const std::uint32_t g = font->items[nav.items[*pos]].group;
    if (g < k_char_group_count) {
        tally(m_counts.groups[g], was, -1);
        tally(m_counts.groups[g], now, 1);
    }
    std::vector<std::size_t>& fixes = m_counts.fixes;
    // Because the fixes are sorted, lower_bound finds the position itself when it was a fix, or
    // the place it belongs otherwise. With fixes 2, 7, 9, position 7 leaving fix gives 2, 9, and
    // position 5 becoming a fix is inserted before 7.
    const auto at = std::lower_bound(fixes.begin(), fixes.end(), *pos);
    if (was == k_counted_fix) fixes.erase(at);
    else if (now == k_counted_fix) fixes.insert(at, *pos);
}

const ListCounts& App::list_counts() const {
    if (m_counts_revision == m_revision) return m_counts;
    // With the same list, only the names noted since the last count are counted again; otherwise
    // every position is counted afresh.
    if (m_counts_list_revision == list_revision()) {
        for (const std::string& name : m_entries_changed) count_entry_again(name);
    } else {
        count_whole_list();
    }
    // The noted names are cleared on both paths, since a whole count already covers them.
    m_entries_changed.clear();
    m_counts_revision = m_revision;
    m_counts_list_revision = list_revision();
    return m_counts;
}

}  // namespace control
