// Bounds-checked big-endian reads over font bytes: the one way the binary readers look at data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace core {

using Bytes = std::span<const std::uint8_t>;
using Tag = std::array<std::uint8_t, 4>;

/// The byte run [offset, offset + length) of `data`, or nothing when it does not fit.
/// Computed in 64 bits, so that hostile offsets and lengths cannot wrap around.
inline std::optional<Bytes> sub_bytes(Bytes data, std::uint64_t offset, std::uint64_t length) {
    if (offset > data.size() || length > data.size() - offset) return std::nullopt;
    return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

/// Reads assume `at + width <= data.size()`; callers check the size of the
/// structure once, then read its fields.
inline std::uint16_t be16(Bytes data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}
inline std::int16_t be16s(Bytes data, std::size_t at) { return static_cast<std::int16_t>(be16(data, at)); }
inline std::uint32_t be24(Bytes data, std::size_t at) {
    return std::uint32_t{data[at]} << 16 | std::uint32_t{data[at + 1]} << 8 | data[at + 2];
}
inline std::uint32_t be32(Bytes data, std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
}
inline std::int32_t be32s(Bytes data, std::size_t at) { return static_cast<std::int32_t>(be32(data, at)); }
inline Tag tag_at(Bytes data, std::size_t at) { return {data[at], data[at + 1], data[at + 2], data[at + 3]}; }

/// Safe forms for fields whose position comes from the file: nothing when out of range.
inline std::optional<std::uint16_t> read16(Bytes data, std::uint64_t at) {
    if (at > data.size() || data.size() - at < 2) return std::nullopt;
    return be16(data, static_cast<std::size_t>(at));
}
inline std::optional<std::uint32_t> read32(Bytes data, std::uint64_t at) {
    if (at > data.size() || data.size() - at < 4) return std::nullopt;
    return be32(data, static_cast<std::size_t>(at));
}

constexpr Tag make_tag(const char (&s)[5]) {
    return {static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
            static_cast<std::uint8_t>(s[2]), static_cast<std::uint8_t>(s[3])};
}

constexpr std::uint32_t tag_value(const Tag& t) {
    return std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 | std::uint32_t{t[2]} << 8 | t[3];
}

inline void put16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v);
}
inline void put32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

}  // namespace core
