// Statuses, notes and marks of the current pass, and the counts the screens show.
#include "app/app.h"

#include "links/join_verdict.h"

namespace control {

Pass* App::pass() {
    if (review().passes.empty()) return nullptr;
    return &review().passes[std::min<std::size_t>(review().current, review().passes.size() - 1)];
}

const Pass* App::pass() const { return const_cast<App*>(this)->pass(); }

void App::set_entry(std::size_t item, std::optional<std::string_view> status, std::optional<std::string_view> note) {
    Pass* p = pass();
    if (!p) return;
    control::set_entry(*p, item_name(item), status, note);
    mark_item_dirty(item_name(item));
}

void App::toggle_fix() {
    const std::optional<std::size_t> item = current_item();
    Pass* p = pass();
    if (!item || !p) return;
    if (control::toggle_fix(*p, item_name(*item), editing.note_draft) == FixToggle::Unflagged) {
        editing.note_draft.clear();
    }
    mark_item_dirty(item_name(*item));
}

void App::commit_note() {
    const std::optional<std::size_t> item = current_item();
    Pass* p = pass();
    if (!item || !p) return;
    if (control::commit_note(*p, item_name(*item), editing.note_draft)) mark_item_dirty(item_name(*item));
}

std::optional<std::size_t> App::add_mark(std::size_t item, double x, double y, std::string_view style) {
    Pass* p = pass();
    if (!p || !font || item >= font->items.size()) return std::nullopt;
    core::Result<std::size_t> count = control::add_mark(*p, item_name(item), x, y, style, editing.note_draft);
    if (!count) return std::nullopt;
    editing.selected_mark = *count - 1;
    editing.mark_note_draft.clear();
    editing.focus_mark_note = true;
    mark_item_dirty(item_name(item));
    return *count;
}

void App::set_mark_note(std::size_t item, std::size_t mark, std::string_view note) {
    Pass* p = pass();
    if (p && control::set_mark_note(*p, item_name(item), mark, note)) mark_item_dirty(item_name(item));
}

std::string_view App::item_status(std::size_t item) const {
    const Pass* p = pass();
    return p ? control::item_status(*p, item_name(item)) : std::string_view();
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
    counts.total = list.size();
    return counts;
}

JoinVerdict App::join_verdict(std::size_t item) { return join_verdict(item, visible_styles()); }

JoinVerdict App::join_verdict(std::size_t item, std::span<const std::size_t> visible) {
    if (!font || item >= font->items.size()) return JoinVerdict::NotMeasured;
    m_verdict_scratch.clear();
    for (std::size_t style : visible) {
        auto found = join_walk.measurements.find({item, style});
        m_verdict_scratch.push_back(found == join_walk.measurements.end() ? nullptr : &found->second);
    }
    const bool touching = join_walk.touching_groups.contains(font->items[item].group);
    return control::join_verdict(m_verdict_scratch, touching, font->upm);
}

std::size_t App::count_suspicious() {
    const std::pair key(m_revision, nav.group_filter);
    if (m_suspicious_key == key) return m_suspicious;
    m_suspicious_key = key;
    const std::vector<std::size_t>& visible = visible_styles();
    m_suspicious = control::count_suspicious(
        nav.items.size(), [this, &visible](std::size_t p) { return join_verdict(nav.items[p], visible); },
        [this](std::size_t p) { return font->items[nav.items[p]].group; }, nav.group_filter);
    return m_suspicious;
}

const ListCounts& App::list_counts() {
    if (m_counts_revision == m_revision) return m_counts;
    m_counts_revision = m_revision;
    m_counts.statuses = count_statuses(nav.items);
    m_counts.changed = 0;
    if (changes && font) {
        for (std::size_t item : nav.items) m_counts.changed += changes->contains(font->items[item].name) ? 1 : 0;
    }
    return m_counts;
}

}  // namespace control
