#include "source/review_items.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace control {

namespace {

/// An item's place in the review order before its name is compared: group, then
/// encoded before unencoded, then the character (which may be any 32-bit value).
std::uint64_t order_key(const GlyphStanding& s) {
    return s.group << 33 | std::uint64_t{s.no_own_codes} << 32 | s.key_char;
}

/// A name's first eight bytes as a number that orders as the bytes do (shorter
/// names padded with zeros): equal prefixes still compare the whole names.
std::uint64_t name_prefix(std::string_view name) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return prefix;
}

struct Ordered {
    std::uint64_t key;
    std::uint64_t prefix;
    std::uint32_t index;
};

/// Puts each item where `order` says (position i takes the item at order[i].index),
/// following the permutation's cycles: one move per item and no second list.
void permute(std::vector<ReviewItem>& items, std::vector<Ordered>& order) {
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        if (order[i].index == i) continue;
        ReviewItem first = std::move(items[i]);
        std::uint32_t at = i;
        for (;;) {
            const std::uint32_t from = std::exchange(order[at].index, at);
            if (from == i) {
                items[at] = std::move(first);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

/// Makes the glyph items of `count` entries (entry_at(g) for glyph g) in review
/// order, with their item index and char map. With `ids`, the index of the entries'
/// names (all different), the item index is that index renumbered.
template <class EntryAt>
void make_glyph_items(LoadedFont& font, std::size_t count, EntryAt entry_at, const GlyphCodeLookup& code_of,
                      const GlyphIdIndex* ids) {
    // Items are made in glyph order, each copying its name and codes once, then put in
    // review order by a sort of compact keys; the index as the last key keeps the
    // order of equal glyphs, as a stable sort would.
    font.items.clear();
    font.items.reserve(count);
    std::vector<Ordered> order;
    order.reserve(count);
    std::size_t code_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const GlyphEntry g = entry_at(i);
        code_count += g.codes.size();
        GlyphStanding s = glyph_standing(g.name, g.codes, code_of);
        order.push_back({order_key(s), name_prefix(g.name), static_cast<std::uint32_t>(order.size())});
        font.items.push_back({std::string(g.name), g.codes, s.components, s.base_char,
                              static_cast<std::uint32_t>(s.group), false});
    }
    // Until they are permuted the items are in glyph order: item i is glyph i.
    const std::vector<ReviewItem>& items = font.items;
    std::sort(order.begin(), order.end(), [&items](const Ordered& a, const Ordered& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int by_name = items[a.index].name.compare(items[b.index].name); by_name != 0) return by_name < 0;
        return a.index < b.index;
    });
    if (ids) {
        // The sort keys are spent: order[g].prefix now holds the position of glyph g.
        for (std::uint32_t i = 0; i < order.size(); ++i) order[order[i].index].prefix = i;
        font.item_index = ItemIndex(ids->table().renumbered([&order](std::size_t g) { return order[g].prefix; }));
    }
    permute(font.items, order);
    if (!ids) font.item_index = ItemIndex(font.items);
    font.char_map.clear();
    font.char_map.reserve(code_count);
    for (std::size_t i = 0; i < font.items.size(); ++i)
        for (std::uint32_t c : font.items[i].codes) font.char_map.emplace(c, i);
}

}  // namespace

void build_glyph_items(LoadedFont& font, std::span<const GlyphEntry> glyphs) {
    GlyphCodeMap names;
    names.reserve(glyphs.size());
    for (const GlyphEntry& g : glyphs)
        if (!g.codes.empty()) names.insert_or_assign(g.name, g.codes.front());
    build_glyph_items(font, glyphs, code_lookup(names));
}

void build_glyph_items(LoadedFont& font, std::span<const GlyphEntry> glyphs, const GlyphCodeLookup& code_of) {
    make_glyph_items(font, glyphs.size(), [glyphs](std::size_t i) { return glyphs[i]; }, code_of, nullptr);
}

void build_glyph_items(LoadedFont& font, const std::vector<std::string>& names, const GlyphCodes& codes,
                       const GlyphIdIndex& ids) {
    make_glyph_items(
        font, names.size(), [&](std::size_t g) { return GlyphEntry{names[g], codes.of(g)}; },
        [&](std::string_view name) -> std::optional<std::uint32_t> {
            auto id = ids.find(name, names);
            if (!id || codes.of(*id).empty()) return std::nullopt;
            return codes.of(*id).front();
        },
        &ids);
}

void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs) {
    std::vector<GlyphEntry> entries;
    entries.reserve(glyphs.size());
    for (const NamedCodes& g : glyphs) entries.push_back({g.name, g.codes});
    build_glyph_items(font, entries);
}

}  // namespace control
