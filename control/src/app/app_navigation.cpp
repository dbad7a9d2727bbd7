// The walk through the current pass's items: the filters, the moves and go-to.
#include <algorithm>
#include <numeric>
#include <unordered_set>

#include <unicode/utf8.h>

#include "app/app.h"
#include "base/text.h"
#include "links/join_verdict.h"
#include "record/navigation.h"
#include "record/review_helpers.h"
#include "source/item_queries.h"
#include "ufo/ufo_writer.h"
#include "ui/frame_layout.h"

namespace control {

const ReviewItem* App::item_at(std::size_t position) const {
    // Null is returned when no font is open or the position lies past the list.
    if (!font || position >= nav.items.size()) return nullptr;
    const std::size_t index = nav.items[position];
    // An index past the font's items, left over from another font, gives null rather than a stale
    // reference.
    return index < font->items.size() ? &font->items[index] : nullptr;
}

std::optional<std::size_t> App::current_item() const {
    if (!item_at(nav.pos)) return std::nullopt;
    // The result is the item's index in the font, not its position in the list.
    return nav.items[nav.pos];
}

std::string App::current_item_name() const {
    const ReviewItem* item = item_at(nav.pos);
    return item ? item->name : std::string();
}

std::string_view App::item_name(std::size_t item) const {
    // An index outside the font gives an empty view.
    if (!font || item >= font->items.size()) return {};
    return font->items[item].name;
}

bool App::matches_filter(std::size_t position) {
    const ReviewItem* item = item_at(position);
    if (!item) return false;
    // The group filter is tested first, and an item of another group fails whatever the status
    // filter says.
    if (nav.group_filter && item->group != *nav.group_filter) return false;
    const Pass* p = pass();
    switch (nav.filter) {
        // Without a pass every item counts as not seen, while the to-fix and approved filters then
        // match nothing.
        case StatusFilter::NotSeen: return !p || control::item_status(*p, item->name).empty();
        case StatusFilter::ToFix: return p && control::item_status(*p, item->name) == k_status_fix;
        case StatusFilter::Approved: return p && control::item_status(*p, item->name) == k_status_ok;
        // Until changes have been computed, `changes` is empty and every item passes.
        case StatusFilter::Changed: return !changes || changes->contains(item->name);
        // The verdict is looked up by the item's font index, taken from the list.
        case StatusFilter::Suspicious: return join_verdict(nav.items[position]) == JoinVerdict::Suspicious;
        case StatusFilter::All: break;
    }
    return true;
}

void App::rebuild_item_list() {
    // The end-of-list state belongs to the list it was found in.
    nav.at_end = false;
    ++m_revision;
    nav.back_stack.clear();
    view.show_old = false;
    editing.note_item.reset();
    nav.pos = 0;
    nav.items.clear();
    const Pass* p = pass();
    if (!font || !p) return;
    if (!p->list) {
        nav.items.resize(font->items.size());
        // A pass without a list reviews every item, numbered 0 to n−1 in font order.
        std::iota(nav.items.begin(), nav.items.end(), std::size_t(0));
    } else {
        const std::unordered_set<std::string_view> names(p->list->begin(), p->list->end());
        // A listed pass keeps only the items whose names it lists.
        nav.items = pass_listed_indices(std::span<const ReviewItem>(font->items), names);
    }
    if (p->pos) {
        // The position the pass was left at is restored when its item is still in the list.
        if (auto position = position_of_name(*p->pos)) {
            nav.pos = *position;
            return;
        }
    }
    for (std::size_t i = 0; i < nav.items.size(); ++i) {
        // Otherwise the list opens on the first item without a status. When every item has one, it
        // stays at 0.
        if (control::item_status(*p, font->items[nav.items[i]].name).empty()) {
            nav.pos = i;
            return;
        }
    }
}

std::optional<std::size_t> App::first_match_position() {
    for (std::size_t i = 0; i < nav.items.size(); ++i) {
        if (matches_filter(i)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> App::settle_shown_item() {
    m_shown_item.reset();
    // Nothing is shown when the list is empty or its end was reached.
    if (nav.items.empty() || nav.at_end) return std::nullopt;
    // The current item passing means something does; only otherwise is the list searched.
    if (!matches_filter(nav.pos)) {
        const std::optional<std::size_t> first = first_match_position();
        // When no item matches, nothing is shown and the position is left unchanged.
        if (!first) return std::nullopt;
        nav.pos = *first;
    }
    // The view is reset through `reset_view_on_item_change` for the item about to be shown.
    reset_view_on_item_change();
    m_shown_item = nav.items[nav.pos];
    return m_shown_item;
}

void App::before_central_panel() {
    if (font) settle_shown_item();
    else m_shown_item.reset();
}

std::optional<std::size_t> App::position_of_name(std::string_view name) const {
    if (!font) return std::nullopt;
    const std::optional<std::size_t> found = font->item_named(name);
    if (!found) return std::nullopt;
    // `items` is in font order, so the item's position is found by bisection.
    auto it = std::lower_bound(nav.items.begin(), nav.items.end(), *found);
    if (it == nav.items.end() || *it != *found) return std::nullopt;
    return static_cast<std::size_t>(it - nav.items.begin());
}

void App::show_everything() {
    nav.filter = StatusFilter::All;
    nav.group_filter.reset();
    nav.at_end = false;
    // The counts are recomputed, since every filter has just been dropped.
    invalidate_counts();
}

void App::go_to_position(std::size_t position, bool push) {
    if (position >= nav.items.size()) return;
    // The old position is pushed only for a real move that asked for it, so that step back returns
    // there.
    if (push && position != nav.pos) push_back_position(nav.back_stack, nav.pos);
    nav.pos = position;
    nav.at_end = false;
    view.show_old = false;
    // Only the position is marked dirty, because no status changed.
    m_keeper.mark_position_dirty();  // the pass remembers where it was left; no status changed
}

void App::reveal_position(std::size_t position) {
    if (position >= nav.items.size()) return;
    // A position the filters would hide clears them first, so that it can be shown.
    if (!matches_filter(position)) show_everything();
    if (position != nav.pos) go_to_position(position, true);
}

void App::pick_group(std::uint64_t group) {
    // Picking the group already filtered turns the filter off and leaves the position as it is.
    if (nav.group_filter == group) {
        nav.group_filter.reset();
        nav.at_end = false;
        return;
    }
    nav.group_filter = group;
    std::optional<std::size_t> target;
    // The first item of the group without a status is preferred, and failing that the group's
    // first item. With no match the filter is set but the position stays.
    for (std::size_t p = 0; p < nav.items.size() && !target; ++p)
        if (matches_filter(p) && item_status(nav.items[p]).empty()) target = p;
    for (std::size_t p = 0; p < nav.items.size() && !target; ++p)
        if (matches_filter(p)) target = p;
    if (target) go_to_position(*target, true);
}

void App::approve_next() {
    const std::optional<std::size_t> item = current_item();
    if (!item || nav.at_end) return;
    // An item marked to fix keeps that mark, and only other items are approved.
    if (item_status(*item) != k_status_fix) set_entry(*item, k_status_ok, std::nullopt);
    const auto found = search_forward(nav.pos, nav.items.size(), [this](std::size_t p) { return matches_filter(p); });
    // When nothing matches, the end state is set and the position stays.
    if (!found) {
        nav.at_end = true;
        return;
    }
    // A result at or before the current position means the search came round from the start, and
    // the user is told so.
    if (*found <= nav.pos) {
        show_message(std::string(nav.group_filter
                                     ? tr(lang, "Fin du groupe : retour au début", "End of group: back to the start")
                                     : tr(lang, "Fin de la liste : retour au début",
                                          "End of the list: back to the start")));
    }
    go_to_position(*found, true);
}

void App::step_back() {
    // Leaving the end state is a step of its own, and it returns to the item that was shown.
    if (nav.at_end) {
        nav.at_end = false;
        return;
    }
    if (!nav.back_stack.empty()) {
        // The back stack is used before a plain search, and popping it pushes nothing new.
        nav.pos = nav.back_stack.back();
        nav.back_stack.pop_back();
        view.show_old = false;
        return;
    }
    if (nav.items.empty()) return;
    const auto found = search_backward(nav.pos, nav.items.size(), [this](std::size_t p) { return matches_filter(p); });
    // Without a stack, the previous matching item is searched for, and nothing is pushed.
    if (found) go_to_position(*found, false);
}

namespace {

bool has_code(const ReviewItem& item, std::uint32_t code) {
    return std::find(item.codes.begin(), item.codes.end(), code) != item.codes.end();
}

}  // namespace

bool App::go_to(std::string_view text) {
    const std::string_view t = trim_space(text);
    if (t.empty() || !font) return false;
    const std::optional<std::uint32_t> code = go_to_code(t);
    const auto search = [this](auto&& passes) -> std::optional<std::size_t> {
        for (std::size_t p = 0; p < nav.items.size(); ++p) {
            if (passes(font->items[nav.items[p]], p)) return p;
        }
        return std::nullopt;
    };

    std::optional<std::size_t> found;
    // The tries go from most to least specific: a prefixed code, a two-character pair in joins
    // mode, a single character, the exact name, the name in any case, an unprefixed code, then a
    // case-insensitive name prefix. The first hit wins.
    if (has_code_prefix(t) && code) {
        found = search([&](const ReviewItem& item, std::size_t) { return has_code(item, *code); });
    }
    if (!found && mode == ReviewMode::Joins) {
        const std::string letters = strip_whitespace(t);
        const auto points = utf8_code_points(letters);
        if (points && points->size() == 2) {
            // In joins mode, two characters name a pair, matched on the item's characters with
            // whitespace taken out.
            found = search([&](const ReviewItem& item, std::size_t) { return item_characters(item) == letters; });
        }
    }
    if (!found) {
        const auto points = utf8_code_points(t);
        // A single character matches an item that carries that code point.
        if (points && points->size() == 1) {
            found = search([&](const ReviewItem& item, std::size_t) { return has_code(item, points->front()); });
        }
    }
    if (!found) found = search([&](const ReviewItem& item, std::size_t) { return item.name == t; });
    std::vector<std::string> lowered;
    std::string lowered_t;
    if (!found) {
        lowered_t = core::lower_case_text(t);
        lowered.reserve(nav.items.size());
        // Lowered names are built once, in list order, and indexed by position, so the last try
        // reuses them.
        for (std::size_t index : nav.items) lowered.push_back(core::lower_case_text(font->items[index].name));
        found = search([&](const ReviewItem&, std::size_t p) { return lowered[p] == lowered_t; });
    }
    if (!found && code) {
        found = search([&](const ReviewItem& item, std::size_t) { return has_code(item, *code); });
    }
    if (!found) {
        found = search([&](const ReviewItem&, std::size_t p) { return lowered[p].starts_with(lowered_t); });
    }

    if (!found) {
        const std::string sep(label_separator(lang));
        // For the first pass the text is "Not found". Otherwise the pass is counted from 1, so
        // `current` 2 reads "Not in pass 3".
        if (review().current == 0) {
            show_message(std::string(tr(lang, "Introuvable", "Not found")) + sep + std::string(t));
        } else {
            show_message(std::string(tr(lang, "Pas dans la passe", "Not in pass")) + " " +
                         std::to_string(review().current + 1) + sep + std::string(t));
        }
        return false;
    }
    // A hit hidden by the filters clears them, so that it can be shown.
    if (!matches_filter(*found)) show_everything();
    go_to_position(*found, true);
    return true;
}

std::string App::keep_mapped_chars(std::string_view text, std::uint32_t code) const {
    std::string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // `U8_NEXT` moves `i` past the sequence even when it is malformed, and then gives a
        // negative code point, which is skipped.
        U8_NEXT(s, i, length, c);
        if (c < 0) continue;
        const auto point = static_cast<std::uint32_t>(c);
        // Spaces and the given code are kept, and so is any character the font maps. Each one is
        // copied as its original bytes.
        if (point == 0x20 || point == code || font_maps_char(point)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

bool App::font_maps_char(std::uint32_t code) const { return font && control::font_maps_char(*font, code); }

// The navigation bar's requests.

void App::go_to_from_field(std::string_view text) {
    // The focus returns to the field whether or not the search found anything.
    go_to(text);
    edited.focus_goto = true;
    key_feed.await_field();
}

void App::choose_status_filter(StatusFilter filter) {
    nav.filter = filter;
    refilter_position();
}

void App::choose_group_filter(std::optional<std::uint64_t> group) {
    nav.group_filter = group;
    refilter_position();
}

void App::refilter_position() {
    nav.at_end = false;
    invalidate_counts();
    // A current item that still matches stays. Otherwise the first match is moved to. With none,
    // the position stays.
    if (matches_filter(nav.pos)) return;
    if (const auto first = first_match_position()) go_to_position(*first, true);
}

}  // namespace control
