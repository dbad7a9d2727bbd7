// A short list of code points that keeps the usual one or two in place, without a heap block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace control {

/// The code points of one review item: nearly every glyph has none, one or two, so
/// those are held inline and only a longer list takes a heap block. A value: it
/// is set whole, never grown, and compares by its elements.
class CodeList {
public:
    using value_type = std::uint32_t;
    using const_iterator = const std::uint32_t*;
    using iterator = const_iterator;

    CodeList() = default;
    CodeList(std::span<const std::uint32_t> codes) { assign(codes); }
    CodeList(const std::vector<std::uint32_t>& codes) : CodeList(std::span<const std::uint32_t>(codes)) {}
    CodeList(std::initializer_list<std::uint32_t> codes) : CodeList(std::span<const std::uint32_t>(codes)) {}
    CodeList(const CodeList& other) : CodeList(std::span<const std::uint32_t>(other)) {}
    CodeList(CodeList&& other) noexcept : m_size(other.m_size), m_place(other.m_place) { other.m_size = 0; }
    CodeList& operator=(const CodeList& other) {
        if (this != &other) *this = CodeList(other);
        return *this;
    }
    CodeList& operator=(CodeList&& other) noexcept {
        if (this != &other) {
            release();
            m_size = std::exchange(other.m_size, 0);
            m_place = other.m_place;
        }
        return *this;
    }
    ~CodeList() { release(); }

    const std::uint32_t* data() const { return on_heap() ? m_place.heap : m_place.inline_codes; }
    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint32_t front() const { return data()[0]; }
    std::uint32_t operator[](std::size_t i) const { return data()[i]; }
    operator std::span<const std::uint32_t>() const { return {data(), m_size}; }

    bool operator==(const CodeList& other) const { return std::ranges::equal(*this, other); }
    friend bool operator==(const CodeList& a, const std::vector<std::uint32_t>& b) { return std::ranges::equal(a, b); }

private:
    static constexpr std::size_t k_inline = 2;

    bool on_heap() const { return m_size > k_inline; }
    void assign(std::span<const std::uint32_t> codes) {
        m_size = static_cast<std::uint32_t>(codes.size());
        std::uint32_t* to = m_place.inline_codes;
        if (on_heap()) to = m_place.heap = new std::uint32_t[codes.size()];
        std::copy(codes.begin(), codes.end(), to);
    }
    void release() {
        if (on_heap()) delete[] m_place.heap;
        m_size = 0;
    }

    std::uint32_t m_size = 0;
    union Place {
        std::uint32_t inline_codes[k_inline];
        std::uint32_t* heap;
    } m_place{};
};

}  // namespace control
