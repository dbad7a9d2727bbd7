// Small computations over the review state that the application object and the screens
// share: which items a pass covers, which are flagged, which styles are shown, the texts of
// an item, the clipboard lines of the list to fix, the exports kept, the files dropped.
// Written over any item record with the fields of a review item (name, codes, base_char,
// pair), so that they hold for glyph items and pair items alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/lang.h"
#include "record/navigation.h"
#include "record/review.h"

namespace control {

/// Every index, ascending, whose item's name is in `names` (anything with `contains`).
template <class Item, class Names>
std::vector<std::size_t> pass_listed_indices(std::span<const Item> items, const Names& names) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (names.contains(items[i].name)) out.push_back(i);
    }
    return out;
}

/// The names of the listed items whose status in the pass is exactly "fix", in list order.
template <class Item>
std::vector<std::string> fix_item_names(std::span<const std::size_t> list, std::span<const Item> items,
                                        const Pass& pass) {
    std::vector<std::string> out;
    for (std::size_t index : list) {
        if (index < items.size() && item_status(pass, items[index].name) == k_status_fix) {
            out.push_back(items[index].name);
        }
    }
    return out;
}

/// The first index of the run whose item is "fix" in the pass, or none.
template <class Item>
std::optional<std::size_t> next_fix_position(std::span<const std::size_t> run, std::span<const Item> items,
                                             const Pass& pass) {
    for (std::size_t index : run) {
        if (index < items.size() && item_status(pass, items[index].name) == k_status_fix) return index;
    }
    return std::nullopt;
}

/// The indices, in style order, of the styles whose name is not in `hidden` (exact text).
template <class Style>
std::vector<std::size_t> visible_style_indices(std::span<const Style> styles, std::span<const std::string> hidden) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        bool is_hidden = false;
        for (const std::string& name : hidden) is_hidden = is_hidden || name == styles[i].name;
        if (!is_hidden) out.push_back(i);
    }
    return out;
}

/// The characters an item is shown with: a pair's two letters, else its first own code
/// point, else the character its name stands for; empty when none is a valid character.
template <class Item>
std::string item_characters(const Item& item) {
    if (const auto pair = item.pair()) return utf8_of(pair->first) + utf8_of(pair->second);
    if (!item.codes.empty()) return utf8_of(item.codes.front());
    if (item.base_char) return utf8_of(*item.base_char);
    return {};
}

/// "U+" and at least four upper-case hexadecimal digits per code point, joined by a space.
std::string code_point_labels(std::span<const std::uint32_t> codes);

template <class Item>
std::string item_codes(const Item& item) {
    return code_point_labels(item.codes);
}

/// One clipboard line per item to fix: its characters, a tab, its name, a tab, its note or
/// "sans note" / "no note". Read from any record with `car`, `nom` and `note`.
template <class FixItem>
std::vector<std::string> fix_list_lines(std::span<const FixItem> items, Lang lang) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const FixItem& item : items) {
        std::string line = item.car + "\t" + item.nom + "\t";
        line += item.note.empty() ? std::string(tr(lang, "sans note", "no note")) : item.note;
        out.push_back(std::move(line));
    }
    return out;
}

/// A folder entry and its last-write time.
struct TimedFile {
    std::filesystem::file_time_type time;
    std::filesystem::path path;
};

/// Every entry of the folder whose name ends in the extension "json" exactly (lower case;
/// a name whose only dot is its first character has none), in listing order; entries that
/// cannot be read are skipped, and so is a folder that cannot be opened.
std::vector<TimedFile> list_json_files(const std::filesystem::path& folder);

/// The dropped items that carry a path, in the order given.
std::vector<std::filesystem::path> dropped_paths(std::span<const std::filesystem::path> dropped);


}  // namespace control
