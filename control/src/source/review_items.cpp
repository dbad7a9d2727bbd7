#include "source/review_items.h"

#include <algorithm>
#include <cstdint>

namespace control {

std::unordered_map<std::string, std::size_t> index_items(const std::vector<ReviewItem>& items) {
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) index.insert_or_assign(items[i].name, i);
    return index;
}

void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs) {
    std::vector<GlyphClass> classes = classify_glyph_names(glyphs, glyph_code_map(glyphs));
    // Sorting indices by their keys moves no record; the index as the last key keeps
    // the order of equal records, as a stable sort would.
    std::vector<std::uint32_t> order(classes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&classes](std::uint32_t i, std::uint32_t j) {
        const GlyphClass& a = classes[i];
        const GlyphClass& b = classes[j];
        if (a.group != b.group) return a.group < b.group;
        if (a.no_own_codes != b.no_own_codes) return a.no_own_codes < b.no_own_codes;
        if (a.key_char != b.key_char) return a.key_char < b.key_char;
        if (const int by_name = a.name.compare(b.name); by_name != 0) return by_name < 0;
        return i < j;
    });
    font.items.clear();
    font.items.reserve(classes.size());
    for (std::uint32_t i : order) {
        GlyphClass& k = classes[i];
        font.items.push_back({std::move(k.name), std::move(k.codes), std::move(k.suffix), std::move(k.components),
                              k.base_char, std::nullopt, k.group});
    }
    font.item_index = index_items(font.items);
    font.char_map.clear();
    font.char_map.reserve(font.items.size());
    for (std::size_t i = 0; i < font.items.size(); ++i)
        for (std::uint32_t c : font.items[i].codes) font.char_map.emplace(c, i);
}

}  // namespace control
