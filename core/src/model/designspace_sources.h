// The sources and rules of the designspace document written for compilation, taken from the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/font.h"

namespace core {

/// A `dimension` of a source location: the axis name and its values.
struct DesignspaceDimension {
    std::string name;
    std::optional<float> uservalue;
    std::optional<float> xvalue;
    std::optional<float> yvalue;

    bool operator==(const DesignspaceDimension&) const = default;
};

/// A `source` element: one master's UFO, or one layer of it.
struct DesignspaceSource {
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::string name;
    std::string filename;
    std::optional<std::string> layer;
    std::vector<DesignspaceDimension> location;

    bool operator==(const DesignspaceSource&) const = default;
};

/// A `condition` of a rule: a range on one axis, by axis name.
struct DesignspaceCondition {
    std::string name;
    std::optional<float> minimum;
    std::optional<float> maximum;

    bool operator==(const DesignspaceCondition&) const = default;
};

/// A `sub` of a rule: glyph `name` is replaced by glyph `with`.
struct DesignspaceSubstitution {
    std::string name;
    std::string with;

    bool operator==(const DesignspaceSubstitution&) const = default;
};

struct DesignspaceRule {
    std::string name;
    std::vector<std::vector<DesignspaceCondition>> conditionsets;
    std::vector<DesignspaceSubstitution> subs;

    bool operator==(const DesignspaceRule&) const = default;
};

/// One dimension per axis of the font, in axis order: the axis name and, as
/// `xvalue`, the location's value for its tag (the axis default when absent)
/// mapped to design space. Keys that name no axis are ignored.
std::vector<DesignspaceDimension> location_dimensions(const Font& font, const Location& location);

/// The source of a master: its UFO `file`, named family + " " + master name.
DesignspaceSource master_source(const Font& font, const std::string& file, const Master& master);

/// The source of an intermediate layer keyed by a braced location, in the UFO
/// `file`; none when the key is not a braced location.
std::optional<DesignspaceSource> brace_layer_source(const Font& font, const std::string& file,
                                                     const std::string& layer_key);

/// The rule with its condition sets (`rule_condition_sets`), conditions by
/// axis name, keeping only the substitutions with valid glyph names. A set
/// with a condition on a tag that no axis has is left out, a set without
/// conditions kept (it holds everywhere); none when no set is left.
std::optional<DesignspaceRule> designspace_rule(const Font& font, const Rule& rule);

/// A glyph name a UFO can hold: not empty, valid UTF-8, and free of control
/// characters (U+0000 to U+001F, U+007F to U+009F).
bool valid_glyph_name(std::string_view name);

/// The substitution of a (replaced, replacing) pair; none unless both names are valid.
std::optional<DesignspaceSubstitution> valid_substitution(const std::pair<std::string, std::string>& pair);

}  // namespace core
