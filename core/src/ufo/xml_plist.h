// XML property lists (Apple's plist 1.0 in XML form), as UFO folders store them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace pugi {
class xml_node;
}

namespace core {

/// One value of an XML property list. Dates and data keep their text as
/// written; a dictionary keeps its keys in file order.
struct XmlPlist {
    enum class Kind : std::uint8_t { String, Integer, Real, Boolean, Date, Data, Array, Dict };

    Kind kind = Kind::Dict;
    std::string text;  ///< String, Date, Data
    std::int64_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::vector<std::string> keys;  ///< Dict: keys[i] names items[i]
    std::vector<XmlPlist> items;    ///< Array elements, or Dict values

    bool is_dict() const { return kind == Kind::Dict; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_string() const { return kind == Kind::String; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
    double number() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }

    /// The value of a dictionary key, or null (also for a non-dictionary). A
    /// key written twice gives its last value, as plist readers agree.
    const XmlPlist* find(std::string_view key) const;

    bool operator==(const XmlPlist&) const = default;
};

/// Parses a whole XML property list. Fails with a description of the first
/// fault: malformed XML (with its byte offset), an unknown element, a
/// dictionary key without a value, a number that does not read.
/// `text` is modified in place and may be used for nothing else afterwards.
Result<XmlPlist> parse_xml_plist_in_place(std::string& text);

/// The value that the element `node` (a <dict>, <array>, <string>…) holds;
/// the lib of a GLIF file is read through this.
Result<XmlPlist> xml_plist_from_node(const pugi::xml_node& node);

/// pugixml's description of a parse fault, with its position.
std::string describe_xml_fault(const char* description, std::ptrdiff_t offset);

}  // namespace core
