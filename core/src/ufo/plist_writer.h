// Writing XML property lists and other small text files, each through a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <pugixml.hpp>
#include <unicode/utf8.h>

#include "result.h"

namespace core {

/// A property-list value to be written. Dictionaries come out in key order.
struct OutPlist {
    using Array = std::vector<OutPlist>;
    using Dict = std::map<std::string, OutPlist>;

    std::variant<std::string, std::int64_t, double, bool, Array, Dict> value;

    OutPlist() : value(Dict{}) {}
    OutPlist(std::string s) : value(std::move(s)) {}
    OutPlist(const char* s) : value(std::string(s)) {}
    OutPlist(std::int64_t i) : value(i) {}
    OutPlist(int i) : value(std::int64_t{i}) {}
    OutPlist(double d) : value(d) {}
    OutPlist(bool b) : value(b) {}
    OutPlist(Array a) : value(std::move(a)) {}
    OutPlist(Dict d) : value(std::move(d)) {}

    bool operator==(const OutPlist&) const = default;
};

/// Calls `f(c, bytes)` for each character of UTF-8 text: its code point (-1
/// for a malformed sequence) and the bytes it takes.
template <class F>
void for_each_character(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        f(static_cast<std::int32_t>(c), text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
}

/// A number as a plist value: an integer when it is whole and fits, else a real.
OutPlist plist_number(double value);

/// An array of texts.
OutPlist plist_strings(const std::vector<std::string>& texts);

/// The characters that no XML 1.0 text can hold, even as a reference, and that the readers
/// still take into a name: U+FFFE and U+FFFF (control characters and broken UTF-8 already
/// break the UFO name rule, which leaves such a name out).
bool xml_unwritable_character(std::int32_t c);

/// The text with what XML 1.0 cannot carry replaced: malformed UTF-8 by U+FFFD,
/// control characters other than tab, line feed and carriage return dropped.
std::string xml_safe_text(std::string_view text);

/// The shortest decimal text that reads back as the same number; whole numbers
/// without a fraction, never "-0", and 0 for a value that is not finite (the
/// formats we write have no spelling for it).
std::string format_number(double value);
std::string format_number(float value);

/// Appends the value as the XML element(s) of a property list under `parent`.
void append_plist_xml(pugi::xml_node parent, const OutPlist& value);

/// Writes bytes to a temporary file beside `path` and renames it over `path`.
/// Fails with the system's error text and leaves no temporary file behind.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

/// Writes bytes to a file that must not exist yet, for files inside a folder
/// that is itself still being built under a temporary name.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

/// An XML document as text: two-space indents, UTF-8, declaration as set.
std::string xml_text(const pugi::xml_document& doc);

/// A whole property-list file holding one value, as text.
std::string plist_text(const OutPlist& value);

}  // namespace core
