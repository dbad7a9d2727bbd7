// OpenStep property lists as the Glyphs editor writes them: one parse tree over the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/large_buffer.h"
#include "result.h"

namespace core::glyphs {

enum class PlistKind : std::uint8_t { String, Data, Array, Dict };

class Plist;
class PlistParser;

/// A view of one value of a parsed property list. A default-constructed view
/// (or one taken from a missing key or index) is absent: it answers every query
/// with "nothing", so that lookups can be chained without checks.
class PlistValue {
public:
    PlistValue() = default;

    bool present() const { return m_doc != nullptr; }
    explicit operator bool() const { return present(); }

    bool is_string() const;
    bool is_array() const;
    bool is_dict() const;
    /// True when the string was written between double quotes; an unquoted token
    /// (a number, a hexadecimal code point, a bare name) stays raw text either way.
    bool quoted() const;

    /// The text of a string (escapes decoded) or the hexadecimal digits of a data
    /// value; empty for containers and absent values.
    std::string_view text() const;
    /// The text read as a finite decimal number; none when it is not one.
    std::optional<double> number() const;
    /// The text read as a whole decimal number; none when it is not one.
    std::optional<std::int64_t> integer() const;
    /// A number of 1 (or any non-zero value) counts as true; absent or unreadable
    /// values give `fallback`.
    bool flag(bool fallback) const;

    /// Element count of an array or entry count of a dictionary, else 0.
    std::size_t size() const;
    /// The i-th element of an array or the value of the i-th dictionary entry.
    PlistValue operator[](std::size_t i) const;
    /// The value under `key` in a dictionary (the first entry with that key).
    PlistValue operator[](std::string_view key) const;
    PlistValue get(std::string_view key) const { return (*this)[key]; }
    /// The key of the i-th entry of a dictionary.
    std::string_view key_at(std::size_t i) const;

private:
    friend class Plist;
    PlistValue(const Plist* doc, std::uint32_t index) : m_doc(doc), m_index(index) {}

    const Plist* m_doc = nullptr;
    std::uint32_t m_index = 0;
};

/// A parsed property list. It owns the source bytes; every text it hands out
/// points into them, so it must outlive the views taken from it. Moving it keeps
/// them valid.
class Plist {
public:
    PlistValue root() const { return PlistValue(this, m_root); }

private:
    friend class PlistValue;
    friend class PlistParser;
    friend Result<Plist> parse_plist(ByteBuffer source);

    /// A piece of the source; offsets keep nodes small, which is most of the
    /// parse time on big files.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Node {
        Span key;  ///< the entry's key when the node sits in a dictionary
        /// Strings and data: where their text starts; containers: their first child in `m_nodes`.
        std::uint32_t start = 0;
        /// Strings and data: the bytes of their text; containers: their child count.
        std::uint32_t count = 0;
        PlistKind kind = PlistKind::String;
        bool quoted = false;

        Span text() const { return {start, count}; }
    };

    /// Escapes are decoded in place (a decoded text is never longer than its
    /// source). Moving the buffer keeps its bytes where they are, so views
    /// survive a move of the `Plist`.
    ByteBuffer m_source;
    /// Every container's children are contiguous. A big file's tree is held in huge
    /// pages, like its bytes.
    std::vector<Node, LargeBufferAllocator<Node>> m_nodes;
    std::uint32_t m_root = 0;

    std::string_view view(Span s) const { return {m_source.data() + s.offset, s.size}; }
};

// The queries every lookup goes through, here so that callers inline them.

inline bool PlistValue::is_string() const { return m_doc && m_doc->m_nodes[m_index].kind == PlistKind::String; }
inline bool PlistValue::is_array() const { return m_doc && m_doc->m_nodes[m_index].kind == PlistKind::Array; }
inline bool PlistValue::is_dict() const { return m_doc && m_doc->m_nodes[m_index].kind == PlistKind::Dict; }
inline bool PlistValue::quoted() const { return m_doc && m_doc->m_nodes[m_index].quoted; }

inline std::string_view PlistValue::text() const {
    return m_doc ? m_doc->view(m_doc->m_nodes[m_index].text()) : std::string_view{};
}

inline std::size_t PlistValue::size() const {
    if (!m_doc) return 0;
    const auto& n = m_doc->m_nodes[m_index];
    return n.kind == PlistKind::Array || n.kind == PlistKind::Dict ? n.count : 0;
}

inline PlistValue PlistValue::operator[](std::size_t i) const {
    if (i >= size()) return {};
    return PlistValue(m_doc, m_doc->m_nodes[m_index].start + static_cast<std::uint32_t>(i));
}

/// A whole text read as a finite decimal number (an optional leading "+" or
/// "-", digits, fraction, exponent); none for anything else.
std::optional<double> parse_number(std::string_view text);

/// The decimal at the start of [p, end) when it is short: an optional "-", at most 15
/// digits with at most one "." among them, then anything but a digit or a second ".".
/// Such a number is read exactly as `parse_number` reads it (the digits and the power of
/// ten are exact doubles, so one division is correctly rounded), and fast: coordinates
/// are written so. Sets `out` and returns where the number ends; null when it is not one.
const char* scan_short_decimal(const char* p, const char* end, double& out);

/// Parses one property list: a dictionary, an array, a string or a data value,
/// with nothing but white space after it. Fails with a short English text that
/// says what is wrong and on which line ("unterminated string starting on line 3").
Result<Plist> parse_plist(ByteBuffer source);
/// The same parse of a copy of `source`.
Result<Plist> parse_plist(std::string_view source);

}  // namespace core::glyphs
