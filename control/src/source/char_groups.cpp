/*
 * Sorts code points and glyph names into the 25 rows of `CHAR_GROUPS`. `codepoint_group` scans an
 * ordered range table where the first hit wins. `glyph_standing` picks the character a glyph is
 * ordered by: its first own code point, else its base name's character (caller's look-up first,
 * then the glyph-name knowledge), else its first ligature part. `classify_glyph_names` builds one
 * map look-up, runs `glyph_standing` on each glyph in list order, and adds copies of the name,
 * code points and suffix.
 */
#include "source/char_groups.h"

#include "glyphdata/glyph_names.h"

namespace control {

// A row's position is its group number, which `k_ranges`, `k_other_group` (20) and
// `k_first_join_group` (21) all refer to, so moving a row renumbers a group everywhere.
const std::array<CharGroup, k_char_group_count> CHAR_GROUPS = {{
    {"Latin de base", "Basic Latin"},
    {"Latin-1", "Latin-1"},
    {"Latin étendu", "Latin Extended"},
    {"Signes combinants et modificateurs", "Combining marks and modifiers"},
    {"Grec", "Greek"},
    {"Cyrillique", "Cyrillic"},
    {"Arménien et géorgien", "Armenian and Georgian"},
    {"Hébreu", "Hebrew"},
    {"Arabe", "Arabic"},
    {"Écritures de l'Inde", "Indic scripts"},
    {"Asie du Sud-Est", "Southeast Asian scripts"},
    {"Chinois, japonais, coréen", "Chinese, Japanese, Korean"},
    {"Ponctuation, chiffres et symboles", "Punctuation, figures and symbols"},
    {"Flèches", "Arrows"},
    {"Mathématiques", "Mathematics"},
    {"Technique et APL", "Technical and APL"},
    {"Filets et pavés", "Box drawing and blocks"},
    {"Formes et divers", "Shapes and miscellaneous"},
    {"Lettres ajourées", "Double-struck letters"},
    {"Zone privée", "Private use"},
    {"Autres", "Other"},
    {"Liaisons : minuscules", "Joins: lowercase"},
    {"Liaisons : capitale et minuscule", "Joins: capital and lowercase"},
    {"Liaisons : lettres accentuées", "Joins: accented letters"},
    {"Liaisons : arabe", "Joins: Arabic"},
}};

std::optional<std::string_view> char_group_label(std::uint64_t group, bool english) {
    // The group is unsigned, so this one bound rejects every index without a row.
    if (group >= CHAR_GROUPS.size()) return std::nullopt;
    return english ? CHAR_GROUPS[group].en : CHAR_GROUPS[group].fr;
}

namespace {

// One block of code points, both ends included, and the group it falls in.
struct Range {
    std::uint32_t lo;
    std::uint32_t hi;
    std::uint64_t group;
};

// Tested in this order, the first hit wins: the overlaps between the blocks are
// settled by the order alone (the double-struck letters before the letterlike
// punctuation around them, technical symbols before the private use area…).
constexpr Range k_ranges[] = {
    {0x0000, 0x001F, 12},
    {0x0020, 0x007E, 0},
    {0x00A0, 0x00FF, 1},
    {0x02B0, 0x036F, 3}, {0x1AB0, 0x1AFF, 3}, {0x1DC0, 0x1DFF, 3}, {0x20D0, 0x20FF, 3}, {0xFE20, 0xFE2F, 3},
    {0x0100, 0x02AF, 2}, {0x1D00, 0x1DBF, 2}, {0x1E00, 0x1EFF, 2}, {0x2C60, 0x2C7F, 2}, {0xA720, 0xA7FF, 2},
    {0xAB30, 0xAB6F, 2}, {0xFB00, 0xFB06, 2},
    {0x0370, 0x03FF, 4}, {0x1F00, 0x1FFF, 4},
    {0x0400, 0x052F, 5}, {0x1C80, 0x1C8F, 5}, {0x2DE0, 0x2DFF, 5}, {0xA640, 0xA69F, 5},
    {0x0530, 0x058F, 6}, {0x10A0, 0x10FF, 6}, {0x1C90, 0x1CBF, 6}, {0x2D00, 0x2D2F, 6}, {0xFB13, 0xFB17, 6},
    {0x0590, 0x05FF, 7}, {0xFB1D, 0xFB4F, 7},
    {0x0600, 0x06FF, 8}, {0x0750, 0x077F, 8}, {0x08A0, 0x08FF, 8}, {0xFB50, 0xFDFF, 8}, {0xFE70, 0xFEFF, 8},
    {0x0900, 0x0DFF, 9}, {0xA8E0, 0xA8FF, 9},
    {0x0E00, 0x0EFF, 10}, {0x1000, 0x109F, 10}, {0x1780, 0x17FF, 10}, {0x1A20, 0x1AAF, 10},
    {0x1100, 0x11FF, 11}, {0x2E80, 0x2FDF, 11}, {0x3000, 0x9FFF, 11}, {0xAC00, 0xD7AF, 11}, {0xF900, 0xFAFF, 11},
    {0x20000, 0x3FFFF, 11},
    {0x2102, 0x2102, 18}, {0x210D, 0x210D, 18}, {0x2115, 0x2115, 18}, {0x2119, 0x211A, 18}, {0x211D, 0x211D, 18},
    {0x2124, 0x2124, 18}, {0x1D538, 0x1D56B, 18},
    {0x2190, 0x21FF, 13}, {0x27F0, 0x27FF, 13}, {0x2900, 0x297F, 13}, {0x2B00, 0x2BFF, 13},
    {0x2200, 0x22FF, 14}, {0x27C0, 0x27EF, 14}, {0x2980, 0x2AFF, 14}, {0x1D400, 0x1D7FF, 14},
    {0x2300, 0x243F, 15}, {0xE0A0, 0xE0FF, 15},
    {0x2500, 0x259F, 16}, {0x1FB00, 0x1FBFF, 16},
    {0x25A0, 0x27BF, 17}, {0x1F300, 0x1FAFF, 17},
    {0xE000, 0xF8FF, 19}, {0xF0000, 0x10FFFF, 19},
    {0x2000, 0x218F, 12}, {0xFF00, 0xFFFF, 12}, {0xFE00, 0xFE6F, 12},
};

/// Steps 3 and 4 of the part lookup: the name map, then the glyph-name knowledge.
std::optional<std::uint32_t> lookup_part(std::string_view part, const GlyphCodeLookup& names) {
    // The caller's map comes first, so a font's own encoding of a name overrides what the name
    // would mean by convention.
    if (auto hit = names(part)) return hit;
    return core::codepoint_for_glyph_name(part);
}

/// `component_codepoint` through any look-up.
std::optional<std::uint32_t> part_codepoint(std::string_view part, std::string_view base,
                                            const GlyphCodeLookup& names) {
    std::optional<std::string_view> script;
    // The script is whatever follows the last "-" of the whole base name; a base ending in "-" has
    // none, because the suffix must be non-empty.
    if (const std::size_t dash = base.rfind('-'); dash != std::string_view::npos && dash + 1 < base.size())
        script = base.substr(dash + 1);
    if (!part.empty()) {
        if (auto c = lookup_part(part, names)) return c;
        // A part that already carries a "-" suffix (such as "alef-ar", the last part of
        // "lam_alef-ar") is not given a second one.
        if (!script || part.find('-') != std::string_view::npos) return std::nullopt;
    } else if (!script) {
        return std::nullopt;
    }
    return lookup_part(std::string(part) + "-" + std::string(*script), names);
}

// Empty parts are kept: "a__b" gives "a", "" and "b", "a_" ends with "", and a name without "_" is
// one part.
std::vector<std::string_view> split_underscores(std::string_view base) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = base.find('_', from);
        parts.push_back(base.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

}  // namespace

std::uint64_t codepoint_group(std::uint32_t c) {
    // A linear scan, so order decides overlaps. Code points in no range, such as 0x7F to 0x9F,
    // fall through to group 20.
    for (const Range& r : k_ranges)
        if (c >= r.lo && c <= r.hi) return r.group;
    return k_other_group;
}

GlyphCodeLookup code_lookup(const GlyphCodeMap& names) {
    return [&names](std::string_view name) -> std::optional<std::uint32_t> {
        // A miss returns none rather than a default, so `lookup_part` and `glyph_standing` go on
        // to the glyph-name knowledge.
        if (auto hit = names.find(name); hit != names.end()) return hit->second;
        return std::nullopt;
    };
}

std::optional<std::uint32_t> component_codepoint(std::string_view part, std::string_view base,
                                                 const GlyphCodeMap& names) {
    // Wraps the map in a fresh look-up on each call; `classify_glyph_names` builds its wrapper
    // once instead.
    return part_codepoint(part, base, code_lookup(names));
}

std::string_view glyph_name_suffix(std::string_view name) {
    const std::size_t dot = name.find('.');
    // ".notdef" has its dot first and so no suffix; "a.sc.alt" gives "sc.alt".
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

GlyphStanding glyph_standing(std::string_view name, std::span<const std::uint32_t> codes,
                             const GlyphCodeLookup& names) {
    GlyphStanding k;
    std::string_view base = name;
    // Only the first dot cuts, and a leading dot keeps the whole name as the base.
    if (const std::size_t dot = base.find('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    // Only unencoded ligature names are split.
    if (codes.empty() && base.find('_') != std::string_view::npos) {
        for (std::string_view part : split_underscores(base)) {
            auto c = part_codepoint(part, base, names);
            if (!c) {
                // All or nothing: one unmapped part empties the list, so `base_char` never falls
                // back to a partial list.
                k.components.clear();
                break;
            }
            k.components.push_back(*c);
        }
    }
    if (!codes.empty()) {
        k.key_char = codes.front();
        k.no_own_codes = false;
    } else if (auto hit = names(base)) {
        k.base_char = *hit;
    } else if (auto known = core::codepoint_for_glyph_name(base)) {
        k.base_char = *known;
    } else if (!k.components.empty()) {
        k.base_char = k.components.front();
    }
    if (k.base_char) k.key_char = *k.base_char;
    // Without this test an unknown glyph would be grouped by its default key 0x10FFFF, which the
    // table puts in private use (19) rather than the other group (20).
    k.group = (!k.no_own_codes || k.base_char) ? codepoint_group(k.key_char) : k_other_group;
    return k;
}

std::vector<GlyphClass> classify_glyph_names(const std::vector<NamedCodes>& glyphs, const GlyphCodeMap& names) {
    std::vector<GlyphClass> classes;
    classes.reserve(glyphs.size());
    const GlyphCodeLookup lookup = code_lookup(names);
    for (const NamedCodes& g : glyphs) {
        // The standing holds no copies, so its components are moved into the class; the suffix is
        // copied because it views `g.name`.
        GlyphStanding s = glyph_standing(g.name, g.codes, lookup);
        classes.push_back({s.group, s.key_char, s.no_own_codes, g.name, g.codes, std::string(glyph_name_suffix(g.name)),
                           std::move(s.components), s.base_char});
    }
    return classes;
}

}  // namespace control
