#include "source/review_items.h"

#include <algorithm>
#include <tuple>

namespace control {

std::unordered_map<std::string, std::size_t> index_items(const std::vector<ReviewItem>& items) {
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) index.insert_or_assign(items[i].name, i);
    return index;
}

void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs) {
    std::vector<GlyphClass> classes = classify_glyph_names(glyphs, glyph_code_map(glyphs));
    std::stable_sort(classes.begin(), classes.end(), [](const GlyphClass& a, const GlyphClass& b) {
        return std::tie(a.group, a.no_own_codes, a.key_char, a.name) <
               std::tie(b.group, b.no_own_codes, b.key_char, b.name);
    });
    font.items.clear();
    font.items.reserve(classes.size());
    for (GlyphClass& k : classes)
        font.items.push_back({std::move(k.name), std::move(k.codes), std::move(k.suffix), std::move(k.components),
                              k.base_char, std::nullopt, k.group});
    font.item_index = index_items(font.items);
    font.char_map.clear();
    for (std::size_t i = 0; i < font.items.size(); ++i)
        for (std::uint32_t c : font.items[i].codes) font.char_map.emplace(c, i);
}

}  // namespace control
