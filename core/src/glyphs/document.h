// A Glyphs 2 or Glyphs 3 file or package brought to one shape: what the import into the model reads.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace core::glyphs {

struct LocalizedText {
    std::string language;  ///< "dflt" for the file's unlocalized value
    std::string text;

    bool operator==(const LocalizedText&) const = default;
};

/// Property key (the Glyphs 3 names: "familyNames", "designers", "vendorID"…)
/// to its values in file order.
using Properties = std::map<std::string, std::vector<LocalizedText>, std::less<>>;

struct GlyphsAxis {
    std::string name;
    std::string tag;

    bool operator==(const GlyphsAxis&) const = default;
};

struct GlyphsMaster {
    std::string id;
    std::string name;
    std::vector<double> axis_values;  ///< one per axis, in axis order; may be shorter
    /// Metric name ("ascender", "cap height", "x-height", "descender",
    /// "italic angle"…) to its position; a metric the master lacks is absent.
    std::map<std::string, double, std::less<>> metrics;
    /// The master's number values, by position in the font's list of number
    /// names, each as the file writes it; may be shorter than that list.
    std::vector<std::string> numbers;

    bool operator==(const GlyphsMaster&) const = default;
};

enum class NodeType : std::uint8_t { Line, LineSmooth, OffCurve, Curve, CurveSmooth, QCurve, QCurveSmooth };

struct GlyphsNode {
    double x = 0;
    double y = 0;
    NodeType type = NodeType::Line;

    bool operator==(const GlyphsNode&) const = default;
};

struct GlyphsPath {
    bool closed = true;
    std::vector<GlyphsNode> nodes;

    bool operator==(const GlyphsPath&) const = default;
};

struct GlyphsComponent {
    std::string base;
    /// a, b, c, d, e, f with x' = a·x + c·y + e and y' = b·x + d·y + f.
    std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
    /// The anchor of the glyph below that this mark is set on ("top_2"), when
    /// the file names one; empty for the usual pairing of "_top" with "top".
    std::string anchor;

    bool operator==(const GlyphsComponent&) const = default;
};

using GlyphsShape = std::variant<GlyphsPath, GlyphsComponent>;

struct GlyphsAnchor {
    std::string name;
    double x = 0;
    double y = 0;

    bool operator==(const GlyphsAnchor&) const = default;
};

struct GlyphsLayer {
    std::string id;
    /// Set only for layers that belong to a master without being its main
    /// layer: intermediate layers, backups.
    std::optional<std::string> master_id;
    double width = 600;
    /// The design-space position of an intermediate layer, in axis order; empty
    /// for every other layer.
    std::vector<double> coordinates;
    std::vector<GlyphsShape> shapes;
    std::vector<GlyphsAnchor> anchors;

    bool operator==(const GlyphsLayer&) const = default;
};

struct GlyphsGlyph {
    std::string name;
    bool exported = true;
    std::vector<std::uint32_t> codepoints;  ///< ascending, each once
    std::optional<std::string> left_group;   ///< the group of the glyph's left side
    std::optional<std::string> right_group;  ///< the group of the glyph's right side
    std::optional<std::string> category;      ///< as the file sets it ("Mark", "Letter"…)
    std::optional<std::string> sub_category;  ///< as the file sets it ("Nonspacing", "Ligature"…)
    /// In file order. Alternate (bracket) layers are not among them.
    std::vector<GlyphsLayer> layers;

    bool operator==(const GlyphsGlyph&) const = default;
};

struct KernPair {
    std::string first;   ///< a glyph name or "@MMK_L_" and a group name
    std::string second;  ///< a glyph name or "@MMK_R_" and a group name
    double value = 0;

    bool operator==(const KernPair&) const = default;
};

/// One master's left-to-right kerning, pairs in file order.
struct MasterKerning {
    std::string master_id;
    std::vector<KernPair> pairs;

    bool operator==(const MasterKerning&) const = default;
};

/// A piece of feature-file text: a class definition, a prefix or a feature block.
struct FeatureSnippet {
    std::string code;
    bool disabled = false;
    /// What the build keeps of the snippet when it is disabled: a feature's
    /// empty block (so that the compiler writes no feature of that tag of its
    /// own); nothing for a class or a prefix.
    std::string code_when_disabled{};

    bool operator==(const FeatureSnippet&) const = default;
};

enum class InstanceType : std::uint8_t { Single, Variable };

struct GlyphsInstance {
    std::string name;
    bool exported = true;
    InstanceType type = InstanceType::Single;
    std::vector<double> axis_values;

    bool operator==(const GlyphsInstance&) const = default;
};

struct GlyphsDocument {
    int format_version = 2;  ///< the file format, 2 or 3
    std::uint16_t units_per_em = 1000;
    std::int32_t version_major = 1;
    std::uint32_t version_minor = 0;
    Properties properties;
    std::vector<GlyphsAxis> axes;
    std::vector<GlyphsMaster> masters;
    std::size_t default_master = 0;  ///< index into `masters`
    /// By name; `glyph_order` says which to take and in what order.
    std::unordered_map<std::string, GlyphsGlyph> glyphs;
    std::vector<std::string> glyph_order;
    /// The names of the number values the feature code's tokens use (Glyphs 3).
    std::vector<std::string> number_names;
    std::vector<MasterKerning> kerning_ltr;
    /// Class definitions, then prefixes, then feature blocks, each in file order.
    std::vector<FeatureSnippet> features;
    std::vector<GlyphsInstance> instances;
    /// False when the "Propagate Anchors" parameter turns off the anchors that
    /// composite glyphs take from their components.
    bool propagate_anchors = true;

    bool operator==(const GlyphsDocument&) const = default;
};

/// The text of a property in the default language: the value whose language is
/// "dflt", else "default", else "ENG", else the first; none when the property is
/// missing or empty.
std::optional<std::string_view> default_property_text(const GlyphsDocument& doc, std::string_view key);

}  // namespace core::glyphs
