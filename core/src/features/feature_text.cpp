#include "features/feature_text.h"

namespace core {

namespace {

/// The text without the first start…end block and the line feed right after
/// it; unchanged when either marker is missing or the end comes first.
std::string remove_block(std::string_view text, std::string_view start, std::string_view end) {
    const std::size_t s = text.find(start);
    const std::size_t e = text.find(end);
    if (s == std::string_view::npos || e == std::string_view::npos || e < s) return std::string(text);
    std::size_t after = e + end.size();
    if (after < text.size() && text[after] == '\n') ++after;
    std::string out(text.substr(0, s));
    out += text.substr(after);
    return out;
}

}  // namespace

std::string strip_collisions_block(const Font& font) {
    if (font.features.find(old_collisions_block_start) != std::string::npos)
        return remove_block(font.features, old_collisions_block_start, old_collisions_block_end);
    return remove_block(font.features, collisions_block_start, collisions_block_end);
}

std::string strip_auto_block(const Font& font) {
    return remove_block(strip_collisions_block(font), auto_block_start, auto_block_end);
}

}  // namespace core
