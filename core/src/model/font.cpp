/*
 * Holds the document's hashing, equality, defaults and lookups. rebuild_glyph_index fills the
 * name-to-position cache, and find_glyph_index checks each cache hit against glyphs. A stale or
 * empty cache therefore costs a linear scan and never yields a glyph of another name.
 */
#include "model/font.h"

#include <random>

namespace core {

namespace {

std::uint64_t process_hash_key() {
    // Initialised once, on the first call; two draws of the device are combined, the first shifted
    // into the high half.
    static const std::uint64_t key = [] {
        std::random_device rd;
        return (std::uint64_t{rd()} << 32) ^ rd();
    }();
    return key;
}

}  // namespace

std::size_t GlyphNameHash::operator()(std::string_view name) const {
    // FNV-1a over a per-process random basis, finished with a 64-bit mix.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ process_hash_key();
    for (unsigned char c : name) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    // Folds high bits into the low ones, which pick the hash-table bucket, so the bucket depends
    // on every byte.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

bool Font::operator==(const Font& o) const {
    // The index is a cache and the cross pair is compared by content.
    const bool cross_equal = cross == o.cross || (cross && o.cross && *cross == *o.cross);
    // glyph_index is left out; a new Font field counts toward equality only once it is added here.
    return format == o.format && info == o.info && axes == o.axes && masters == o.masters &&
           instances == o.instances && glyphs == o.glyphs && groups == o.groups &&
           features == o.features && features_folder == o.features_folder &&
           features_file == o.features_file && rules == o.rules && rules_last == o.rules_last &&
           rules_feature == o.rules_feature && fixes == o.fixes && scans == o.scans &&
           auto_features == o.auto_features && cross_equal && modules == o.modules &&
           liquid == o.liquid && spacing == o.spacing && liquid_masters == o.liquid_masters &&
           posters == o.posters;
}

Info default_info() { return Info{}; }

Master default_master() { return Master{}; }

Font default_font() { return Font{}; }

Glyph new_glyph(std::string name, std::optional<std::uint32_t> codepoint) {
    Glyph g;
    g.name = std::move(name);
    if (codepoint) g.unicodes.push_back(*codepoint);
    // A default Glyph, by contrast, is not exported.
    g.exported = true;
    return g;
}

void rebuild_glyph_index(Font& font) {
    decltype(font.glyph_index) index;
    index.reserve(font.glyphs.size());
    // With glyphs "a", "b", "a", the index ends as a→2 and b→1.
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) index.insert_or_assign(font.glyphs[i].name, i);
    font.glyph_index = std::move(index);
}

std::optional<std::size_t> find_glyph_index(const Font& font, std::string_view name) {
    if (!font.glyph_index.empty()) {
        auto it = font.glyph_index.find(name);
        // An entry is used only if its position is in range and the glyph there still has the
        // name; a miss falls through to the scan.
        if (it != font.glyph_index.end() && it->second < font.glyphs.size() &&
            font.glyphs[it->second].name == name)
            return it->second;
    }
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (font.glyphs[i].name == name) return i;
    return std::nullopt;
}

const Glyph* find_glyph(const Font& font, std::string_view name) {
    auto i = find_glyph_index(font, name);
    return i ? &font.glyphs[*i] : nullptr;
}

const Master* find_master(const Font& font, std::string_view id) {
    for (const auto& m : font.masters)
        if (m.id == id) return &m;
    return nullptr;
}

}  // namespace core
