#include "glyphs/document.h"

namespace core::glyphs {

std::optional<std::string_view> default_property_text(const GlyphsDocument& doc, std::string_view key) {
    const auto it = doc.properties.find(key);
    if (it == doc.properties.end() || it->second.empty()) return std::nullopt;
    for (std::string_view lang : {"dflt", "default", "ENG"})
        for (const auto& v : it->second)
            if (v.language == lang) return std::string_view(v.text);
    return std::string_view(it->second.front().text);
}

}  // namespace core::glyphs
