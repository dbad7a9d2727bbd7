// Result<T>: a value or an error text, the one failure type of the whole code base.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace core {

/// An error text, as shown to the user (the core's own texts are French; the
/// texts of readers and decoders are passed on in their own wording).
struct Failure {
    std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Failure f) : m_v(std::in_place_index<1>, std::move(f.text)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(m_v); }
    const T& value() const& { assert(ok()); return std::get<0>(m_v); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(m_v)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { assert(!ok()); return std::get<1>(m_v); }
    Failure failure() const { return Failure{error()}; }

private:
    std::variant<T, std::string> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure f) : m_error(std::move(f.text)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { assert(m_failed); return m_error; }
    Failure failure() const { return Failure{m_error}; }

private:
    std::string m_error;
    bool m_failed = false;
};

}  // namespace core
