#include "collide/feature_composition.h"

#include <string>
#include <vector>

#include "collide/collisions_block.h"
#include "features/auto_features.h"
#include "features/fea_text.h"
#include "features/feature_text.h"
#include "features/language_system_statements.h"

namespace core {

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
