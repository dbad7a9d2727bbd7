// The JSON writer of the files the program writes (settings, review, exported review).
//
// Build a `Value` tree and write it with `to_pretty_string` (or `to_line_string`): one member or
// element a line, two spaces of indentation per level, "[]" and "{}" for empty
// containers, no line end after the last bracket. Floats take their shortest
// round-trip text (1380.0, 0.1, 1e16); a non-finite float is written as null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace core::json {

class Value {
public:
    using Array = std::vector<Value>;
    /// Members in the order they are written.
    using Object = std::vector<std::pair<std::string, Value>>;

    Value() = default;  ///< null
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I i) {
        if constexpr (std::is_signed_v<I>)
            m_v = static_cast<std::int64_t>(i);
        else
            m_v = static_cast<std::uint64_t>(i);
    }
    Value(double d) : m_v(d) {}
    Value(float f) : m_v(f) {}  ///< written with the shortest text of its 32-bit value
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(Array a) : m_v(std::move(a)) {}
    Value(Object o) : m_v(std::move(o)) {}

    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    /// Appends an element; the value must be an array.
    Value& push(Value v);
    /// Sets a member, replacing one of the same key; the value must be an object.
    Value& set(std::string_view key, Value v);

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(m_v); }
    const Array* as_array() const { return std::get_if<Array>(&m_v); }
    const Object* as_object() const { return std::get_if<Object>(&m_v); }

    bool operator==(const Value&) const = default;

private:
    friend void write_pretty(std::string& out, const Value& v, int depth);
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, float, std::string, Array, Object> m_v;
};

/// The value as the program's files hold it (see the top of this file).
std::string to_pretty_string(const Value& v);

/// The value on one line, with no space between its parts and no line end: a message of a
/// line protocol (one JSON value a line). Numbers and strings are written as above.
std::string to_line_string(const Value& v);

/// Appends `s` as a JSON string: quotes around it; the quotation mark, the
/// backslash and the control characters escaped (\b \f \n \r \t, else \u00xx);
/// every other character as it is.
void append_quoted(std::string& out, std::string_view s);

}  // namespace core::json
