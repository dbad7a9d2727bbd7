/*
 * Reads designspace XML into a DesignspaceDocument. It takes axes with their discrete values and
 * maps, rules with their condition sets and substitutions, sources, instances and the lib. pugixml
 * parses the text, and each reader walks its elements in document order and stops at the first
 * fault. fault() turns that fault into a message naming the element and its line and column in the
 * text as written. read_designspace loads the file and puts its path before any message.
 */
#include "ufo/designspace.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

#include "ufo/file_bytes.h"
#include "ufo/number_text.h"
#include "ufo/xml_plist.h"

namespace core {

namespace {

/// "line L, column C" of a byte offset in the document's text, the column
/// counted in characters.
std::string line_and_column(std::string_view text, std::ptrdiff_t offset) {
    std::size_t line = 1, column = 1;
    // The offset is clamped to 0..size, so a negative or past-the-end offset still gives a place.
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;  // a UTF-8 continuation byte is no character of its own
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Failure fault(std::string_view text, std::string what, const pugi::xml_node& node) {
    // A number too large for the document's values is a number all the same.
    if (what.ends_with(" is not a number"))
        for (const pugi::xml_attribute& a : node.attributes())
            if (number_out_of_float_range(a.value())) {
                // The last 15 characters are "is not a number". Only the first out-of-range
                // attribute is named, as in "dimension value is out of range (xvalue="1e40")".
                what.replace(what.size() - 15, 15, "is out of range (" + std::string(a.name()) + "=\"" + a.value() + "\")");
                break;
            }
    return fail("failed to deserialize designspace: " + what + " (<" + node.name() + "> at " +
                line_and_column(text, node.offset_debug() - 1) + ")");  // at its "<"
}

std::optional<std::string> text_attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

/// Reads an optional number attribute into `out`; false when it is present but unreadable.
bool float_attribute(const pugi::xml_node& node, const char* name, std::optional<float>& out) {
    const pugi::xml_attribute a = node.attribute(name);
    // An absent attribute leaves out untouched. A present one overwrites it, with nothing when it
    // does not read.
    if (!a) return true;
    out = parse_float_text(a.value());
    return out.has_value();
}

Result<DocumentLocation> read_location(std::string_view text, const pugi::xml_node& owner) {
    DocumentLocation location;
    // Without a <location>, pugixml gives back a null node whose children are null too, so the
    // location comes out empty.
    const pugi::xml_node loc = owner.child("location");
    for (pugi::xml_node d = loc.child("dimension"); d; d = d.next_sibling("dimension")) {
        DocumentDimension dim;
        const pugi::xml_attribute name = d.attribute("name");
        if (!name) return fault(text, "dimension without a name", d);
        dim.name = name.value();
        // Each of the three values may be absent; only a value that is present and unreadable
        // fails.
        if (!float_attribute(d, "uservalue", dim.uservalue) || !float_attribute(d, "xvalue", dim.xvalue) ||
            !float_attribute(d, "yvalue", dim.yvalue))
            return fault(text, "dimension value is not a number", d);
        location.push_back(std::move(dim));
    }
    return location;
}

Result<DocumentAxis> read_axis(std::string_view text, const pugi::xml_node& node) {
    DocumentAxis axis;
    const pugi::xml_attribute tag = node.attribute("tag");
    const pugi::xml_attribute name = node.attribute("name");
    if (!tag || !name) return fault(text, "axis without a tag or a name", node);
    axis.tag = tag.value();
    axis.name = name.value();
    std::optional<float> def;
    // The default must be present and readable; minimum and maximum may stay empty.
    if (!float_attribute(node, "default", def) || !def) return fault(text, "axis without a numeric default", node);
    axis.default_ = *def;
    if (!float_attribute(node, "minimum", axis.minimum) || !float_attribute(node, "maximum", axis.maximum))
        return fault(text, "axis bound is not a number", node);
    const std::string_view hidden = trim_xml_space(node.attribute("hidden").value());
    // Only "1" or "true", after trimming, hides the axis; any other value, or none, leaves it
    // shown.
    axis.hidden = hidden == "1" || hidden == "true";
    if (const pugi::xml_attribute values = node.attribute("values")) {
        std::string_view rest = values.value();
        // The values split on XML whitespace, so "100  400 700" gives 100, 400, 700. The last
        // token has no space after it, and npos ends the loop.
        while (!(rest = trim_xml_space(rest)).empty()) {
            const std::size_t space = rest.find_first_of(" \t\r\n");
            auto v = parse_float_text(rest.substr(0, space));
            if (!v) {
                const std::string_view value = rest.substr(0, space);
                // A number too large for a float gets its own message, apart from text that is no
                // number.
                return fault(text, number_out_of_float_range(value)
                                       ? "discrete axis value is out of range (" + std::string(value) + ")"
                                       : std::string("discrete axis value is not a number"),
                             node);
            }
            axis.values.push_back(*v);
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space);
        }
    }
    for (pugi::xml_node m = node.child("map"); m; m = m.next_sibling("map")) {
        std::optional<float> input, output;
        // A map needs both input and output, present and readable.
        if (!float_attribute(m, "input", input) || !float_attribute(m, "output", output) || !input || !output)
            return fault(text, "axis map without numeric input and output", m);
        axis.map.emplace_back(*input, *output);
    }
    return axis;
}

Result<std::vector<DocumentCondition>> read_conditions(std::string_view text, const pugi::xml_node& parent) {
    std::vector<DocumentCondition> set;
    for (pugi::xml_node c = parent.child("condition"); c; c = c.next_sibling("condition")) {
        DocumentCondition cond;
        const pugi::xml_attribute name = c.attribute("name");
        if (!name) return fault(text, "condition without an axis name", c);
        cond.name = name.value();
        // minimum and maximum stay optional, so a condition may bound one side only.
        if (!float_attribute(c, "minimum", cond.minimum) || !float_attribute(c, "maximum", cond.maximum))
            return fault(text, "condition bound is not a number", c);
        set.push_back(std::move(cond));
    }
    return set;
}

Result<DocumentRule> read_rule(std::string_view text, const pugi::xml_node& node) {
    DocumentRule rule;
    // A rule without a name attribute gets the empty text that pugixml returns for it.
    rule.name = node.attribute("name").value();
    // Early documents put the conditions straight into the rule; they make its first set.
    auto stray = read_conditions(text, node);
    if (!stray) return stray.failure();
    // Only a non-empty set of stray conditions is kept, so a rule with nothing but conditionsets
    // gains no empty first set.
    if (!stray->empty()) rule.conditionsets.push_back(std::move(*stray));
    for (pugi::xml_node set = node.child("conditionset"); set; set = set.next_sibling("conditionset")) {
        auto conditions = read_conditions(text, set);
        if (!conditions) return conditions.failure();
        rule.conditionsets.push_back(std::move(*conditions));
    }
    for (pugi::xml_node sub = node.child("sub"); sub; sub = sub.next_sibling("sub")) {
        const pugi::xml_attribute name = sub.attribute("name");
        const pugi::xml_attribute with = sub.attribute("with");
        if (!name || !with) return fault(text, "substitution without name or with", sub);
        rule.subs.emplace_back(name.value(), with.value());
    }
    return rule;
}

}  // namespace

Result<DesignspaceDocument> parse_designspace_in_place(std::string& text) {
    // Parsed from a copy: the places of faults are counted in the text as written.
    pugi::xml_document doc;
    // A parse fault reports a byte offset into text, which becomes a line and column below.
    const auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed)
        return fail("failed to deserialize designspace: " + std::string(parsed.description()) + " at " +
                    line_and_column(text, parsed.offset));
    const pugi::xml_node root = doc.document_element();
    // The root must be <designspace>; any other XML document is refused before any child is read.
    if (!root || std::strcmp(root.name(), "designspace") != 0)
        return fail("failed to deserialize designspace: the root element is not <designspace>");

    DesignspaceDocument ds;
    ds.format = root.attribute("format").value();
    for (pugi::xml_node a = root.child("axes").child("axis"); a; a = a.next_sibling("axis")) {
        auto axis = read_axis(text, a);
        if (!axis) return axis.failure();
        ds.axes.push_back(std::move(*axis));
    }
    const pugi::xml_node rules = root.child("rules");
    // Rules are processed last only when processing is "last"; absent or other values leave the
    // flag false.
    ds.rules_processing_last = trim_xml_space(rules.attribute("processing").value()) == "last";
    for (pugi::xml_node r = rules.child("rule"); r; r = r.next_sibling("rule")) {
        auto rule = read_rule(text, r);
        if (!rule) return rule.failure();
        ds.rules.push_back(std::move(*rule));
    }
    for (pugi::xml_node s = root.child("sources").child("source"); s; s = s.next_sibling("source")) {
        DocumentSource source;
        const pugi::xml_attribute filename = s.attribute("filename");
        // filename is the one attribute a source must have; name, family, style and layer stay
        // empty when absent.
        if (!filename) return fault(text, "source without a filename", s);
        source.filename = filename.value();
        source.name = text_attribute(s, "name");
        source.familyname = text_attribute(s, "familyname");
        source.stylename = text_attribute(s, "stylename");
        source.layer = text_attribute(s, "layer");
        auto location = read_location(text, s);
        if (!location) return location.failure();
        source.location = std::move(*location);
        ds.sources.push_back(std::move(source));
    }
    // Instances have no required attribute; only their locations can fail.
    for (pugi::xml_node i = root.child("instances").child("instance"); i; i = i.next_sibling("instance")) {
        DocumentInstance instance;
        instance.name = text_attribute(i, "name");
        instance.familyname = text_attribute(i, "familyname");
        instance.stylename = text_attribute(i, "stylename");
        instance.filename = text_attribute(i, "filename");
        instance.postscriptfontname = text_attribute(i, "postscriptfontname");
        auto location = read_location(text, i);
        if (!location) return location.failure();
        instance.location = std::move(*location);
        ds.instances.push_back(std::move(instance));
    }
    // The lib only tunes the build: one that does not read leaves the document usable.
    if (const pugi::xml_node dict = root.child("lib").child("dict"))
        if (auto lib = xml_plist_from_node(dict); lib && lib->is_dict()) ds.lib = std::move(*lib);
    return ds;
}

Result<DesignspaceDocument> read_designspace(const std::filesystem::path& path) {
    std::string text;
    if (auto read = read_file_bytes(path, text); !read)
        return fail("failed to read designspace file: " + read.error());
    auto doc = parse_designspace_in_place(text);
    // A parse failure keeps its message, after the path and " : ".
    if (!doc) return fail(path.string() + " : " + doc.error());
    return doc;
}

}  // namespace core
