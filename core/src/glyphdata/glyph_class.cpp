#include "glyphdata/glyph_class.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "glyphdata/glyph_names.h"
#include "glyphdata/glyphs_data_table.h"

namespace core {

namespace {

struct DataCategory {
    std::string_view category;  ///< empty: the data knows nothing
    std::string_view sub_category;
};

/// The Glyphs category of a character as the Glyphs build translates Unicode's
/// general category; only Mark, Letter, Separator and Ligature matter here.
DataCategory category_of_codepoint(std::uint32_t c) {
    if (c > 0x10FFFF) return {"Letter", ""};
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_NON_SPACING_MARK: return {"Mark", "Nonspacing"};
        case U_COMBINING_SPACING_MARK: return {"Mark", "Spacing Combining"};
        case U_ENCLOSING_MARK: return {"Mark", "Enclosing"};
        case U_MODIFIER_SYMBOL: return {"Mark", "Spacing"};
        case U_UPPERCASE_LETTER:
        case U_TITLECASE_LETTER: return {"Letter", "Uppercase"};
        case U_LOWERCASE_LETTER: return {"Letter", "Lowercase"};
        case U_MODIFIER_LETTER: return {"Letter", "Modifier"};
        case U_PRIVATE_USE_CHAR: return {"Letter", "Compatibility"};
        case U_OTHER_LETTER:
        case U_SURROGATE: return {"Letter", ""};
        case U_SPACE_SEPARATOR: return {"Separator", "Space"};
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR: return {"Separator", ""};
        case U_FORMAT_CHAR: return {"Separator", "Format"};
        default: return {"Other", ""};
    }
}

/// A class letter of the data table (see scripts/make_glyphs_data_table).
DataCategory category_of_letter(char klass) {
    switch (klass) {
        case 'n': return {"Mark", "Nonspacing"};
        case 'c': return {"Mark", "Spacing Combining"};
        case 'M': return {"Mark", "Ligature"};
        case 'm': return {"Mark", "Spacing"};
        case 'L': return {"Letter", "Ligature"};
        case 'l': return {"Letter", ""};
        case 'S': return {"Separator", ""};
        case 'G': return {"Other", "Ligature"};
        default: return {"Other", ""};
    }
}

struct NameEntry {
    std::string_view name;
    bool glyph_name = false;  ///< a glyph name of the data, not only another name of one
    char klass = 'o';
};

const std::vector<NameEntry>& name_entries() {
    static const std::vector<NameEntry> entries = [] {
        std::vector<NameEntry> out;
        out.reserve(glyphs_data_names.size() / 12);
        for (std::size_t at = 0; at < glyphs_data_names.size();) {
            const std::size_t end = glyphs_data_names.find('\n', at);
            const std::string_view line = glyphs_data_names.substr(at, end - at);
            const std::size_t space = line.rfind(' ');
            out.push_back({line.substr(0, space), line[space + 1] == 'p', line[space + 2]});
            at = end + 1;
        }
        return out;
    }();
    return entries;
}

const NameEntry* find_name(std::string_view name) {
    const auto& entries = name_entries();
    const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const NameEntry& e, std::string_view n) { return e.name < n; });
    return it != entries.end() && it->name == name ? &*it : nullptr;
}

bool data_has_codepoint(std::uint32_t c) {
    const auto* end = glyphs_data_ranges + glyphs_data_range_count;
    const auto* it = std::upper_bound(glyphs_data_ranges, end, c,
                                      [](std::uint32_t v, const GlyphsDataRange& r) { return v < r.first; });
    return it != glyphs_data_ranges && c <= (it - 1)->last;
}

/// The data's entry for a code point it holds.
DataCategory data_of_codepoint(std::uint32_t c) {
    const auto* end = glyphs_data_codepoints + glyphs_data_codepoint_count;
    const auto* it = std::lower_bound(glyphs_data_codepoints, end, c,
                                      [](const GlyphsDataCodepoint& e, std::uint32_t v) { return e.codepoint < v; });
    return it != end && it->codepoint == c ? category_of_letter(it->klass) : category_of_codepoint(c);
}

std::optional<std::uint32_t> hex_value(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char ch : digits) {
        if (ch >= '0' && ch <= '9') value = value * 16 + static_cast<std::uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F') value = value * 16 + static_cast<std::uint32_t>(ch - 'A' + 10);
        else return std::nullopt;
    }
    return value;
}

/// The code point of a production name of the data's own form: "uni" and four
/// upper-case hexadecimal digits, or "u" and five.
std::optional<std::uint32_t> production_codepoint(std::string_view name) {
    if (name.size() == 7 && name.starts_with("uni")) return hex_value(name.substr(3));
    if (name.size() == 6 && name.starts_with('u')) return hex_value(name.substr(1));
    return std::nullopt;
}

/// A name, an alternative name or a production name of the data.
std::optional<DataCategory> lookup_name(std::string_view name) {
    if (const NameEntry* e = find_name(name)) return category_of_letter(e->klass);
    if (const auto c = production_codepoint(name); c && data_has_codepoint(*c)) return data_of_codepoint(*c);
    return std::nullopt;
}

bool surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

/// The first character of a "uni" part: groups of four upper-case hexadecimal
/// digits, none a surrogate. None when any digit is not one ("uni1DF1Adotless").
std::optional<std::uint32_t> uni_part_character(std::string_view digits) {
    std::optional<std::uint32_t> first;
    for (std::size_t at = 0; at < digits.size(); at += 4) {
        const std::optional<std::uint32_t> c = hex_value(digits.substr(at, 4));
        if (!c || surrogate(*c)) return std::nullopt;
        if (!first) first = c;
    }
    return first;
}

/// The character of a "u" part: four to six upper-case hexadecimal digits, a
/// Unicode scalar value.
std::optional<std::uint32_t> u_part_character(std::string_view digits) {
    const std::optional<std::uint32_t> c = hex_value(digits);
    if (!c || surrogate(*c) || *c > 0x10FFFF) return std::nullopt;
    return c;
}

/// The first character the Adobe glyph list reading of a base name gives: its
/// parts between "_" in order, each a list name, "uniXXXX…" or "uXXXX[XX]",
/// the parts that mean nothing passed over.
std::optional<std::uint32_t> first_listed_character(std::string_view base) {
    for (std::size_t start = 0; start <= base.size();) {
        const std::size_t end = std::min(base.find('_', start), base.size());
        const std::string_view part = base.substr(start, end - start);
        std::optional<std::uint32_t> c;
        if (part.size() >= 7 && part.starts_with("uni") && (part.size() - 3) % 4 == 0) c = uni_part_character(part.substr(3));
        else if (part.size() >= 5 && part.size() <= 7 && part.starts_with('u')) c = u_part_character(part.substr(1));
        else if (!part.empty()) c = codepoint_for_glyph_name(part);
        if (c) return c;
        start = end + 1;
    }
    return std::nullopt;
}

/// What the data makes of a name it does not hold: the entry of the name
/// without its suffix, else that of a ligature's parts (the script suffix of
/// the last part carried to the others: "lam_alef-ar" is lam-ar and alef-ar),
/// else the character the name stands for.
DataCategory constructed_category(std::string_view name) {
    if (name.starts_with("_")) return {};  // a construction part
    const std::string_view base = name.substr(0, name.find('.'));
    if (const NameEntry* e = find_name(base); e && e->glyph_name) return category_of_letter(e->klass);
    if (base.find('_') != std::string_view::npos) {
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            const std::size_t end = base.find('_', start);
            parts.emplace_back(base.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        if (const std::size_t dash = parts.back().rfind('-'); dash != std::string::npos) {
            const std::string suffix = parts.back().substr(dash);
            for (std::string& p : parts)
                if (!p.ends_with(suffix)) p += suffix;
        }
        std::vector<DataCategory> found;
        for (const std::string& p : parts) found.push_back(lookup_name(p).value_or(DataCategory{}));
        const DataCategory& first = found.front();
        if (first.category == "Mark") return first;
        if (first.category == "Letter") {
            for (std::size_t i = 1; i < found.size(); ++i)
                if (!found[i].category.empty() && found[i].category != "Mark" && found[i].category != "Separator")
                    return {"Letter", "Ligature"};
            return first;
        }
    }
    const std::optional<std::uint32_t> c = first_listed_character(base);
    if (!c) return {};
    const DataCategory d = category_of_codepoint(*c);
    if (name.find('_') != std::string_view::npos && d.category != "Mark") return {d.category, "Ligature"};
    return d;
}

/// The data's answer, as the Glyphs build looks it up: the full name, then the
/// code points the data holds, then what it makes of the name.
DataCategory data_category(std::string_view name, const std::vector<std::uint32_t>* unicodes) {
    if (const auto d = lookup_name(name)) return *d;
    if (unicodes)
        for (const std::uint32_t c : *unicodes)
            if (data_has_codepoint(c)) return data_of_codepoint(c);
    return constructed_category(name);
}

}  // namespace

namespace {

/// The glyph's category and subcategory: the file's, else the glyph data's.
std::pair<std::string_view, std::string_view> designer_category(const GlyphClassInput& glyph, DataCategory& data) {
    const bool own_category = glyph.category && !glyph.category->empty();
    const bool own_sub = glyph.sub_category && !glyph.sub_category->empty();
    if (!own_category || !own_sub) data = data_category(glyph.name, glyph.unicodes);
    return {own_category ? *glyph.category : data.category, own_sub ? *glyph.sub_category : data.sub_category};
}

}  // namespace

bool designer_nonspacing_mark(const GlyphClassInput& glyph) {
    DataCategory data;
    const auto [category, sub] = designer_category(glyph, data);
    return category == "Mark" && sub == "Nonspacing";
}

GlyphClass designer_glyph_class(const GlyphClassInput& glyph) {
    DataCategory data;
    const auto [category, sub] = designer_category(glyph, data);
    if (sub == "Ligature" && glyph.attaching_anchor) return GlyphClass::Ligature;
    if (category == "Mark" && (sub == "Nonspacing" || sub == "Spacing Combining")) return GlyphClass::Mark;
    return glyph.attaching_anchor ? GlyphClass::Base : GlyphClass::None;
}

std::string_view glyph_class_word(GlyphClass c) {
    switch (c) {
        case GlyphClass::Base: return "base";
        case GlyphClass::Ligature: return "ligature";
        case GlyphClass::Mark: return "mark";
        case GlyphClass::None: break;
    }
    return {};
}

}  // namespace core
