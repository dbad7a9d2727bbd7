// The font under review: a source model or compiled fonts, its styles, review items and lookup maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/font.h"
#include "shaping/location.h"
#include "shaping/shaping_font.h"
#include "source/char_groups.h"
#include "source/char_map.h"
#include "source/code_list.h"
#include "source/compile_slot.h"
#include "source/glyph_id_index.h"
#include "source/item_index.h"
#include "source/join_pairs.h"

namespace control {

/// One style shown side by side with the others: a master of a source, a named
/// instance or a file of compiled fonts.
struct FontStyle {
    std::string name;
    std::string master_id;                    ///< sources only; empty for compiled fonts
    std::vector<core::AxisSetting> location;  ///< user coordinates, in the font's axis order
    std::size_t font_index = 0;               ///< into `compiled` (compiled fonts only)
    double ascender = 0;
    double descender = 0;
    double x_height = 0;
    double cap_height = 0;
    float weight = 400;

    bool operator==(const FontStyle&) const = default;
};

/// One reviewable item: a glyph, or in joins mode a pair of letters.
struct ReviewItem {
    std::string name;
    CodeList codes;                          ///< own code points; a pair's two letters
    CodeList components;                     ///< ligature parts of an unencoded glyph
    std::optional<std::uint32_t> base_char;  ///< what an unencoded glyph stands for
    std::uint32_t group = 0;                 ///< row of CHAR_GROUPS; 25 and above: none
    bool is_pair = false;                    ///< a pair of letters, which are its `codes`

    /// The pair's two letters; none for a glyph.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pair() const {
        if (!is_pair || codes.size() != 2) return std::nullopt;
        return std::pair{codes[0], codes[1]};
    }
    /// The glyph name after its first "."; a pair has none.
    std::string_view suffix() const { return is_pair ? std::string_view() : glyph_name_suffix(name); }

    bool operator==(const ReviewItem&) const = default;
};

/// One opened compiled-font file with a unique name per glyph id.
struct CompiledFont {
    std::shared_ptr<const core::ShapingFont> font;
    /// The names by glyph id where they are not the font's own list as it stands
    /// (names made up or made unique); empty when they are, as in most fonts, so
    /// that the list is not held twice.
    std::vector<std::string> changed_names;
    GlyphIdIndex glyph_ids;  ///< of `glyph_names()`

    /// A unique name per glyph id.
    const std::vector<std::string>& glyph_names() const {
        return changed_names.empty() && font ? font->glyph_names : changed_names;
    }
    /// The glyph id of a name; none when the file has no glyph of that name.
    std::optional<std::uint32_t> glyph_id(std::string_view name) const { return glyph_ids.find(name, glyph_names()); }
};

/// A join pair shaped in one style, in the pair's own frame (x from the pen
/// position where the pair starts on the line).
struct PairGlyph {
    std::string name;
    double x = 0;
    double y = 0;
    bool second = false;  ///< comes from the second letter

    bool operator==(const PairGlyph&) const = default;
};

struct ShapedPair {
    std::vector<PairGlyph> glyphs;
    double advance = 0;
    bool ligature = false;  ///< no glyph comes from the second letter

    bool operator==(const ShapedPair&) const = default;
};

/// Shaped pairs by (pair index, style index); filled on first use, never evicted.
/// The lock is held for a lookup or an insertion only, never while shaping.
struct PairCache {
    std::mutex mutex;
    std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const ShapedPair>> pairs;
};

/// Present exactly while pairs are under review.
struct JoinsState {
    std::vector<JoinPair> pairs;  ///< pair item i is made from pairs[i]
    std::vector<ReviewItem> glyph_items;  ///< set aside while pairs are reviewed
    ItemIndex glyph_index;  ///< of `glyph_items`
    std::unique_ptr<PairCache> pair_cache = std::make_unique<PairCache>();
};

/// Built whole by `load_font`; afterwards only the joins mode and the pair cache
/// change it. A source has its model and one path; compiled fonts have one
/// `CompiledFont` per path, in path order, and no model.
struct LoadedFont {
    /// Read-only once read, and shared with its compilation: a large source is never
    /// copied for the compiler to read it.
    std::shared_ptr<const core::Font> model;
    std::vector<std::filesystem::path> paths;
    std::string family;
    std::vector<FontStyle> styles;
    std::vector<ReviewItem> items;
    std::vector<CompiledFont> compiled;
    std::vector<std::optional<std::filesystem::file_time_type>> stamps;
    std::optional<JoinsState> joins_state;
    /// Item name to its index in `items`; the later of two items of one name.
    ItemIndex item_index;
    /// Code point to the first glyph item that has it: into `items` in glyph mode,
    /// into the `glyph_items` of `joins_state` in joins mode.
    CharMap char_map;
    std::shared_ptr<CompileSlot> compile = std::make_shared<CompileSlot>();
    /// A source whose compilation waits to be started (its slot is pending meanwhile).
    bool compile_waiting = false;
    double upm = 1000;
    /// Which read of a font this is, counted over all reads of the program: a font read
    /// again has another number (its address may well be the same).
    std::uint64_t read_number = 0;

    bool is_source() const { return model != nullptr; }
    /// The index in `items` of the item called `name` (the later of two); none when absent.
    std::optional<std::size_t> item_named(std::string_view name) const { return item_index.find(name, items); }
};

}  // namespace control
