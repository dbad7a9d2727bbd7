#include "features/feature_text.h"

#include <vector>

#include "collide/collisions_block.h"
#include "features/auto_features.h"
#include "features/fea_text.h"
#include "features/language_system_statements.h"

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

void compose_feature_text(Font& font) {
    std::string user = strip_auto_block(font);
    std::string collisions = generate_collisions_block(font);
    std::string automatic = font.auto_features ? generate_auto_features(font, collisions + "\n" + user) : std::string();
    if (collisions.empty() && automatic.empty()) {
        font.features = std::move(user);
        return;
    }

    // The feature compiler wants DFLT dflt first and every language system
    // ahead of the features that are to use it: a later statement either fails
    // or leaves the generated features out of its script. So all of them, the
    // generated ones and the user's, go first, each once.
    LanguageSystems systems;
    systems.add("DFLT", "dflt");
    systems.add("latn", "dflt");
    collisions = systems.take_from(collisions);
    automatic = systems.take_from(automatic);
    user = systems.take_from(user);

    std::vector<std::string> parts{join_lines(systems.lines())};
    if (!collisions.empty())
        parts.push_back(std::string(collisions_block_start) + "\n" + collisions + "\n" + std::string(collisions_block_end));
    if (!automatic.empty())
        parts.push_back(std::string(auto_block_start) + "\n" + automatic + "\n" + std::string(auto_block_end));
    parts.push_back(std::move(user));
    font.features = join_lines(parts);
}

}  // namespace core
