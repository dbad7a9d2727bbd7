/*
 * Turns XML property lists, parsed by pugixml, into `XmlPlist` trees. `read_value` recurses over
 * elements, choosing the kind by element name and carrying a depth so that nesting past
 * `max_depth` fails instead of exhausting the stack; each failure names the element and its byte
 * offset through `fault`. `parse_xml_plist_in_place` parses a whole buffer and steps past a
 * `<plist>` wrapper, while `xml_plist_from_node` starts the same recursion at any element.
 */
#include "ufo/xml_plist.h"

#include <cstring>
#include <pugixml.hpp>

#include "ufo/number_text.h"

namespace core {

namespace {

// Deeper nesting than this only comes from a hostile file; refusing it keeps
// the recursion below off the end of the stack.
constexpr int max_depth = 256;

// Only text and CDATA children are joined, so comments and nested elements inside a value are
// dropped; an element with no text gives "".
std::string element_text(const pugi::xml_node& node) {
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return out;
}

Failure fault(std::string what, const pugi::xml_node& node) {
    return fail(std::move(what) + " (<" + node.name() + "> at offset " +
                std::to_string(node.offset_debug()) + ")");
}

// Non-element children of an array or dictionary, such as whitespace and comments, are skipped, so
// only elements become values.
Result<XmlPlist> read_value(const pugi::xml_node& node, int depth) {
    if (depth > max_depth) return fault("property list nested too deeply", node);
    XmlPlist v;
    const char* name = node.name();
    if (std::strcmp(name, "string") == 0) {
        v.kind = XmlPlist::Kind::String;
        v.text = element_text(node);
    } else if (std::strcmp(name, "integer") == 0) {
        v.kind = XmlPlist::Kind::Integer;
        auto n = parse_integer_text(element_text(node));
        if (!n) return fault("invalid integer", node);
        v.integer = *n;
    } else if (std::strcmp(name, "real") == 0) {
        v.kind = XmlPlist::Kind::Real;
        auto n = parse_number_text(element_text(node));
        if (!n) return fault("invalid real number", node);
        v.real = *n;
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        v.kind = XmlPlist::Kind::Boolean;
        // Both names passed the test above, so the first letter alone tells `true` from `false`.
        v.boolean = name[0] == 't';
    } else if (std::strcmp(name, "date") == 0) {
        v.kind = XmlPlist::Kind::Date;
        v.text = element_text(node);
    } else if (std::strcmp(name, "data") == 0) {
        v.kind = XmlPlist::Kind::Data;
        v.text = element_text(node);
    } else if (std::strcmp(name, "array") == 0) {
        v.kind = XmlPlist::Kind::Array;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            auto item = read_value(c, depth + 1);
            if (!item) return item.failure();
            v.items.push_back(std::move(*item));
        }
    } else if (std::strcmp(name, "dict") == 0) {
        v.kind = XmlPlist::Kind::Dict;
        // Each `<key>` must be followed by a value element that is not itself a `<key>`; the key
        // text is pushed only after its value reads, so `keys` and `items` always keep the same
        // length.
        pugi::xml_node c = node.first_child();
        for (;;) {
            while (c && c.type() != pugi::node_element) c = c.next_sibling();
            if (!c) break;
            if (std::strcmp(c.name(), "key") != 0) return fault("expected <key> in dictionary", c);
            pugi::xml_node value = c.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            if (!value || std::strcmp(value.name(), "key") == 0)
                return fault("dictionary key without a value", c);
            auto item = read_value(value, depth + 1);
            if (!item) return item.failure();
            v.keys.push_back(element_text(c));
            v.items.push_back(std::move(*item));
            // The walk resumes after the value, so the next element must again be a `<key>`.
            c = value.next_sibling();
        }
    } else {
        return fault("unknown property-list element", node);
    }
    return v;
}

}  // namespace

const XmlPlist* XmlPlist::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    // Searching from the end makes the last of duplicated keys win.
    for (std::size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::string describe_xml_fault(const char* description, std::ptrdiff_t offset) {
    return std::string(description) + " at offset " + std::to_string(offset);
}

Result<XmlPlist> xml_plist_from_node(const pugi::xml_node& node) { return read_value(node, 0); }

Result<XmlPlist> parse_xml_plist_in_place(std::string& text) {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer_inplace(text.data(), text.size(),
                                                pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) return fail(describe_xml_fault(parsed.description(), parsed.offset));
    pugi::xml_node root = doc.document_element();
    if (!root) return fail("no root element");
    // A root other than `<plist>` is read as the value itself.
    if (std::strcmp(root.name(), "plist") != 0) return read_value(root, 0);
    pugi::xml_node value = root.first_child();
    while (value && value.type() != pugi::node_element) value = value.next_sibling();
    // A `<plist>` with no element child fails rather than giving an empty dictionary.
    if (!value) return fail("empty property list");
    return read_value(value, 0);
}

}  // namespace core
