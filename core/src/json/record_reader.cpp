/*
 * Builds the message texts that the record, list and tuple readers pass to `fail_custom`. Their
 * wording is part of the file formats. For example, `invalid_length_text(2,
 * record_length_text("Node", 5))` gives "invalid length 2, expected struct Node with 5 elements".
 */
#include "json/record_reader.h"

namespace core::json::detail {

std::string invalid_length_text(std::size_t given, std::string_view expected) {
    std::string s = "invalid length " + std::to_string(given) + ", expected ";
    s.append(expected);
    return s;
}

std::string record_length_text(std::string_view name, std::size_t n) {
    std::string s = "struct ";
    s.append(name);
    s += " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
    return s;
}

std::string missing_field_text(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_text(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

}  // namespace core::json::detail
