// The font document: every record of a font source, as read from any source format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/glyph.h"
#include "model/liquid.h"
#include "model/module_grid.h"
#include "model/poster.h"
#include "model/scan_image.h"

namespace core {

struct Info {
    std::string family = "Sans titre";
    std::string designer;
    std::string designer_url;
    std::string manufacturer;
    std::string manufacturer_url;
    std::string copyright;
    std::string license;
    std::string license_url;
    std::string description;
    std::string vendor_id = "NONE";
    std::uint16_t version_major = 1;
    std::uint16_t version_minor = 0;
    std::uint16_t upm = 1000;

    bool operator==(const Info&) const = default;
};

/// A design axis; `min`, `default` and `max` are user-space values, `map`
/// holds (user, design) pairs.
struct Axis {
    std::string tag;
    std::string name;
    double min = 0;
    double default_ = 0;  ///< the file's key `default`
    double max = 0;
    std::vector<std::pair<double, double>> map;
    /// A discrete axis's user values (a designspace axis with `values`): masters
    /// at one value never interpolate with those at another. Empty for a
    /// continuous axis.
    std::vector<double> values{};

    bool operator==(const Axis&) const = default;
};

/// Axis tag to value.
using Location = std::map<std::string, double>;

/// First name to second name to value, names being glyphs or kerning groups.
using Kerning = std::map<std::string, std::map<std::string, double>>;

struct Master {
    std::string id = "m01";
    std::string name = "Regular";
    Location location;
    double ascender = 800;
    double descender = -200;
    double x_height = 500;
    double cap_height = 700;
    double italic_angle = 0;
    double line_gap = 0;
    Kerning kerning;
    std::vector<Guide> guides;
    /// The entries of this master's source lib that the compiler reads (its
    /// filters, feature writers, glyph categories…), as the text of an XML
    /// property list holding one dictionary; empty when there are none.
    std::string compiler_lib;
    /// The kerning groups of this master's own source where they are not the
    /// font's (a designspace source other than the one the font was taken
    /// from): the compiler builds each master with its own. None: the font's.
    std::optional<std::map<std::string, std::vector<std::string>>> own_groups{};
    /// Likewise this master's own feature code, with the file it was read from
    /// and the folder its includes resolve against (see `Font::features_file`).
    std::optional<std::string> own_features{};
    std::string own_features_file{};
    std::string own_features_folder{};
    /// The master's number values (a Glyphs source's), by name, as the source
    /// writes them: the feature code's number tokens take them per master.
    std::map<std::string, std::string, std::less<>> feature_numbers;

    bool operator==(const Master&) const = default;
};

struct Instance {
    std::string name;
    Location location;

    bool operator==(const Instance&) const = default;
};

/// A range of design values on the axis of tag `axis`, bounds included.
struct RuleCondition {
    std::string axis;
    double min = 0;
    double max = 0;

    bool operator==(const RuleCondition&) const = default;
};

/// Substitutions (replaced glyph, replacing glyph) over [min, max] of one axis.
/// A designspace rule may ask for more: `also` holds the other conditions of
/// its first set, all of which must hold with the first, and `or_sets` its
/// further sets, each of which, held whole, applies the rule as well. A set
/// without conditions holds everywhere; a rule whose first set is such a set
/// has no range of its own (`axis` empty) and that set opens `or_sets`.
/// Project files give one range only, and leave both empty.
struct Rule {
    std::string name;
    std::string axis;
    double min = 0;
    double max = 0;
    std::vector<std::pair<std::string, std::string>> subs;
    std::vector<RuleCondition> also{};
    std::vector<std::vector<RuleCondition>> or_sets{};

    bool operator==(const Rule&) const = default;
};

enum class FixKind : std::uint8_t { Ligature, Alternate };

/// A collision fix between two glyphs: a ligature first_second, or first.short before second.
struct Fix {
    std::string first;
    std::string second;
    FixKind kind = FixKind::Ligature;

    bool operator==(const Fix&) const = default;
};

struct ScanGlyph {
    std::string name;
    Layer layer;
    std::optional<ScanImage> image;

    bool operator==(const ScanGlyph&) const = default;
};

struct CrossSource;

/// Glyph names hash with a per-process random key.
struct GlyphNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
};

struct Font {
    std::string format = "vellumar/1";
    Info info;
    std::vector<Axis> axes;
    std::vector<Master> masters{Master{}};
    std::vector<Instance> instances;
    std::vector<Glyph> glyphs;  ///< in font order
    std::map<std::string, std::vector<std::string>> groups;
    std::string features;
    /// The folder that relative `include` statements of `features` resolve
    /// against, as the compiler resolves them for the source they came from
    /// (the folder holding that UFO); empty when the code has no such home.
    std::string features_folder;
    /// The file `features` was read from, named in the compiler's messages
    /// instead of the build folder's copy; empty when the code has no file.
    std::string features_file;
    std::vector<Rule> rules;
    /// The rules run after the other substitution features rather than
    /// before them (a designspace's processing "last").
    bool rules_last = false;
    /// The feature that carries the rules in a variable build, when the source
    /// names one; empty leaves the choice to the compiler.
    std::string rules_feature;
    std::vector<Fix> fixes;
    std::vector<ScanGlyph> scans;
    bool auto_features = false;
    /// Shared by copies of the document; read-only once read.
    std::shared_ptr<const CrossSource> cross;
    std::optional<ModuleGrid> modules;
    std::optional<LiquidStyle> liquid;
    std::optional<SpacingParams> spacing;
    std::map<std::string, LiquidStyle> liquid_masters;
    std::vector<Poster> posters;

    /// Glyph name to position in `glyphs`; a cache, never the authority (see
    /// `find_glyph_index`).
    std::unordered_map<std::string, std::size_t, GlyphNameHash, std::equal_to<>> glyph_index;

    bool operator==(const Font& other) const;
};

/// Two whole documents compared side by side.
struct CrossSource {
    Font a;
    Font b;

    bool operator==(const CrossSource&) const = default;
};

Info default_info();
Master default_master();

/// The new, empty document: format "vellumar/1", default info, one default master.
Font default_font();

/// A glyph made by the system itself: exported, with the code point if given.
Glyph new_glyph(std::string name, std::optional<std::uint32_t> codepoint);

/// Rebuilds `glyph_index` from `glyphs`; a later glyph of the same name wins.
void rebuild_glyph_index(Font& font);

/// Position of the glyph of that exact name: through the index while it is
/// fresh, else the first match of a linear scan; none when no glyph bears it.
std::optional<std::size_t> find_glyph_index(const Font& font, std::string_view name);

const Glyph* find_glyph(const Font& font, std::string_view name);

/// The first master with that id (linear search), or null.
const Master* find_master(const Font& font, std::string_view id);

}  // namespace core
