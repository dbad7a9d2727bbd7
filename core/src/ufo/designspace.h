// Designspace documents (formats 3 to 5) as written, before they meet the font model.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"
#include "ufo/xml_plist.h"

namespace core {

/// The document lib key naming the feature that carries the rules in a variable build.
inline constexpr std::string_view feature_variations_tag_key = "com.github.fonttools.varLib.featureVarsFeatureTag";

/// Numbers are single precision, as designspace tools hold them.
struct DocumentAxis {
    std::string tag;
    std::string name;
    std::optional<float> minimum;
    std::optional<float> maximum;
    float default_ = 0;
    std::vector<float> values;  ///< a discrete axis's values, empty for a continuous axis
    std::vector<std::pair<float, float>> map;  ///< (input, output) in document order
    bool hidden = false;

    bool operator==(const DocumentAxis&) const = default;
};

struct DocumentDimension {
    std::string name;
    std::optional<float> uservalue;
    std::optional<float> xvalue;
    std::optional<float> yvalue;

    bool operator==(const DocumentDimension&) const = default;
};

using DocumentLocation = std::vector<DocumentDimension>;

struct DocumentSource {
    std::string filename;
    std::optional<std::string> name;
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> layer;
    DocumentLocation location;

    bool operator==(const DocumentSource&) const = default;
};

struct DocumentInstance {
    std::optional<std::string> name;
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> filename;
    std::optional<std::string> postscriptfontname;
    DocumentLocation location;

    bool operator==(const DocumentInstance&) const = default;
};

struct DocumentCondition {
    std::string name;
    std::optional<float> minimum;
    std::optional<float> maximum;

    bool operator==(const DocumentCondition&) const = default;
};

struct DocumentRule {
    std::string name;
    std::vector<std::vector<DocumentCondition>> conditionsets;
    std::vector<std::pair<std::string, std::string>> subs;  ///< (name, with)

    bool operator==(const DocumentRule&) const = default;
};

struct DesignspaceDocument {
    std::string format;
    std::vector<DocumentAxis> axes;
    std::vector<DocumentRule> rules;
    bool rules_processing_last = false;  ///< the rules' processing is "last"
    std::vector<DocumentSource> sources;
    std::vector<DocumentInstance> instances;
    XmlPlist lib;  ///< the document's lib; an empty dictionary when it has none or it does not read

    bool operator==(const DesignspaceDocument&) const = default;
};

/// Reads and parses a designspace document. Fails with "failed to read
/// designspace file: <system fault>" when the file cannot be read, and with
/// "failed to deserialize designspace: <fault>" for malformed XML, a root
/// that is not <designspace>, a missing required attribute (an axis's tag,
/// name or default, a source's filename, a dimension's name, a rule
/// substitution's name or with) or a number that does not read (or is too
/// large for a float), with the fault's line and column (in characters) and,
/// first, the file's path and " : ".
Result<DesignspaceDocument> read_designspace(const std::filesystem::path& path);

/// Parses the text of a designspace document (left as it is); fails as
/// `read_designspace`, without the path.
Result<DesignspaceDocument> parse_designspace_in_place(std::string& text);

}  // namespace core
