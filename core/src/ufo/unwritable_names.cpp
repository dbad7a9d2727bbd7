/*
 * Checks a UFO's glyph, anchor and group names for characters that XML cannot hold, and builds one
 * error text naming them. `writable` and `shown_name` both walk a name with `for_each_character`
 * and test each code point with `xml_unwritable_character`; `unwritable_names_error` collects
 * every refusal, counting all of them but keeping the text of the first eight.
 */
#include "ufo/unwritable_names.h"

#include <cstdio>
#include <vector>

#include "ufo/plist_writer.h"

namespace core {

namespace {

// Once one character fails, `ok` stays false for the rest of the walk.
bool writable(std::string_view name) {
    bool ok = true;
    for_each_character(name, [&](std::int32_t c, std::string_view) { ok = ok && !xml_unwritable_character(c); });
    return ok;
}

}  // namespace

std::string shown_name(std::string_view name) {
    std::string shown;
    for_each_character(name, [&](std::int32_t c, std::string_view bytes) {
        if (!xml_unwritable_character(c)) {
            shown += bytes;
            return;
        }
        char code[16];
        // "%04X" pads to four hex digits and widens for larger code points, which 16 bytes still
        // hold.
        std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
        shown += code;
    });
    return shown;
}

std::optional<std::string> unwritable_names_error(const OutUfo& ufo) {
    constexpr std::size_t k_shown = 8;
    std::vector<std::string> entries;
    std::size_t count = 0;
    const auto refuse = [&](std::string entry) {
        // Every refusal is counted, so the total in the text stays exact even when only the first
        // eight are listed.
        if (++count <= k_shown) entries.push_back(std::move(entry));
    };
    // A glyph of another layer is one of the default layer's, named there already.
    if (!ufo.layers.empty())
        for (const auto& [name, glyph] : ufo.layers.front().glyphs) {
            if (!writable(name)) refuse("glyphe " + shown_name(name));
            for (const UfoAnchor& anchor : glyph.anchors)
                if (anchor.name && !writable(*anchor.name))
                    refuse("ancre " + shown_name(*anchor.name) + " de " + shown_name(name));
        }
    for (const auto& [name, members] : ufo.groups)
        if (!writable(name)) refuse("groupe " + shown_name(name));
    if (count == 0) return std::nullopt;
    std::string text = std::to_string(count) +
                       " nom(s) que le compilateur ne peut pas lire (U+FFFE et U+FFFF n'ont pas de place en XML) : ";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i > 0 ? ", " : "") + entries[i];
    // The ellipsis is added only when refusals were left out of the list.
    if (count > k_shown) text += "…";
    return text;
}

}  // namespace core
