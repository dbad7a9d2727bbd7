// Designspace documents (formats 3 to 5) as written, before they meet the font model.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

namespace core {

/// Numbers are single precision, as designspace tools hold them.
struct DesignspaceAxis {
    std::string tag;
    std::string name;
    std::optional<float> minimum;
    std::optional<float> maximum;
    float default_ = 0;
    std::vector<float> values;  ///< a discrete axis's values, empty for a continuous axis
    std::vector<std::pair<float, float>> map;  ///< (input, output) in document order
    bool hidden = false;

    bool operator==(const DesignspaceAxis&) const = default;
};

struct DesignspaceDimension {
    std::string name;
    std::optional<float> uservalue;
    std::optional<float> xvalue;
    std::optional<float> yvalue;

    bool operator==(const DesignspaceDimension&) const = default;
};

using DesignspaceLocation = std::vector<DesignspaceDimension>;

struct DesignspaceSource {
    std::string filename;
    std::optional<std::string> name;
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> layer;
    DesignspaceLocation location;

    bool operator==(const DesignspaceSource&) const = default;
};

struct DesignspaceInstance {
    std::optional<std::string> name;
    std::optional<std::string> familyname;
    std::optional<std::string> stylename;
    std::optional<std::string> filename;
    std::optional<std::string> postscriptfontname;
    DesignspaceLocation location;

    bool operator==(const DesignspaceInstance&) const = default;
};

struct DesignspaceCondition {
    std::string name;
    std::optional<float> minimum;
    std::optional<float> maximum;

    bool operator==(const DesignspaceCondition&) const = default;
};

struct DesignspaceRule {
    std::string name;
    std::vector<std::vector<DesignspaceCondition>> conditionsets;
    std::vector<std::pair<std::string, std::string>> subs;  ///< (name, with)

    bool operator==(const DesignspaceRule&) const = default;
};

struct DesignspaceDocument {
    std::string format;
    std::vector<DesignspaceAxis> axes;
    std::vector<DesignspaceRule> rules;
    std::vector<DesignspaceSource> sources;
    std::vector<DesignspaceInstance> instances;

    bool operator==(const DesignspaceDocument&) const = default;
};

/// Reads and parses a designspace document. Fails with "failed to read
/// designspace file: <system fault>" when the file cannot be read, and with
/// "failed to deserialize designspace: <fault>" for malformed XML, a root
/// that is not <designspace>, a missing required attribute (an axis's tag,
/// name or default, a source's filename, a dimension's name, a rule
/// substitution's name or with) or a number that does not read.
Result<DesignspaceDocument> read_designspace(const std::filesystem::path& path);

/// Parses the text of a designspace document; fails as `read_designspace`.
Result<DesignspaceDocument> parse_designspace_in_place(std::string& text);

}  // namespace core
