#include "glyphdata/glyph_class.h"

#include <unicode/uchar.h>

#include "glyphdata/glyph_names.h"

namespace core {

namespace {

struct DataCategory {
    std::string_view category;  ///< empty: the data knows nothing
    std::string_view sub_category;
};

/// The Glyphs glyph data's category of a character, as far as Unicode's
/// general category gives it; only Mark, Letter and Separator matter here.
DataCategory category_of_codepoint(std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_NON_SPACING_MARK: return {"Mark", "Nonspacing"};
        case U_COMBINING_SPACING_MARK: return {"Mark", "Spacing Combining"};
        case U_ENCLOSING_MARK: return {"Mark", "Enclosing"};
        case U_MODIFIER_SYMBOL: return {"Mark", "Spacing"};
        case U_UPPERCASE_LETTER:
        case U_TITLECASE_LETTER: return {"Letter", "Uppercase"};
        case U_LOWERCASE_LETTER: return {"Letter", "Lowercase"};
        case U_MODIFIER_LETTER: return {"Letter", "Modifier"};
        case U_OTHER_LETTER: return {"Letter", ""};
        case U_SPACE_SEPARATOR: return {"Separator", "Space"};
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR: return {"Separator", ""};
        case U_FORMAT_CHAR: return {"Separator", "Format"};
        default: return {"Other", ""};
    }
}

DataCategory category_of_name(std::string_view name) {
    const std::optional<std::uint32_t> c = codepoint_for_glyph_name(name);
    return c ? category_of_codepoint(*c) : DataCategory{};
}

/// The data's answer: the name itself, then the code points, then the name
/// without its suffix, then the parts of a ligature name.
DataCategory data_category(std::string_view name, const std::vector<std::uint32_t>* unicodes) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (dot == std::string_view::npos && !base.empty() && base.find('_') == std::string_view::npos)
        if (DataCategory d = category_of_name(name); !d.category.empty()) return d;
    if (unicodes && !unicodes->empty()) return category_of_codepoint(unicodes->front());
    if (name.starts_with("_")) return {};  // a construction part
    if (base.find('_') == std::string_view::npos) return category_of_name(base);
    std::vector<DataCategory> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = base.find('_', start);
        parts.push_back(category_of_name(base.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const DataCategory& first = parts.front();
    if (first.category == "Mark") return first;
    if (first.category == "Letter") {
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].category.empty() && parts[i].category != "Mark" && parts[i].category != "Separator")
                return {"Letter", "Ligature"};
        return first;
    }
    return {};
}

}  // namespace

GlyphClass designer_glyph_class(const GlyphClassInput& glyph) {
    const bool own_category = glyph.category && !glyph.category->empty();
    const bool own_sub = glyph.sub_category && !glyph.sub_category->empty();
    DataCategory data;
    if (!own_category || !own_sub) data = data_category(glyph.name, glyph.unicodes);
    const std::string_view category = own_category ? *glyph.category : data.category;
    const std::string_view sub = own_sub ? *glyph.sub_category : data.sub_category;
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
