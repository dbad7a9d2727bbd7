/*
 * Decodes strict base64 through a compile-time table that maps each alphabet byte to its 6-bit
 * value and every other byte to a marker. Every quad before the last turns straight into three
 * bytes. The last quad, the only one that may hold padding, is checked symbol by symbol, and its
 * unused low bits must be zero.
 */
#include "model/base64.h"

#include <array>
#include <cstdint>

namespace core {

namespace {

// Lies outside the 0 to 63 range of real symbol values, so it is never mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr auto kTable = make_table();

Failure invalid_symbol(std::size_t offset, unsigned char b) {
    return fail("Invalid symbol " + std::to_string(b) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    const std::size_t n = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t rem = n % 4;
    // A stray final byte (a line feed, say) is named as such rather than as a bad length.
    if (rem == 1 && byte(n - 1) != '=' && kTable[byte(n - 1)] == kInvalid) return invalid_symbol(n - 1, byte(n - 1));

    // Every quad but the last is plain data; the last may hold padding.
    std::size_t body = n - rem;
    // With no remainder, the last full quad is held back for the tail loop; otherwise the 1 to 3
    // leftover symbols form the tail.
    body = rem == 0 ? (body >= 4 ? body - 4 : 0) : body;
    std::string out;
    out.reserve(body / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t acc = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::uint8_t m = kTable[byte(i + j)];
            if (m == kInvalid) return invalid_symbol(i + j, byte(i + j));
            acc = acc << 6 | m;
        }
        out += static_cast<char>(acc >> 16);
        out += static_cast<char>(acc >> 8);
        out += static_cast<char>(acc);
    }

    std::uint32_t acc = 0;
    std::size_t morsels = 0, pads = 0, first_pad = 0;
    unsigned char last = 0;
    for (std::size_t i = body; i < n; ++i) {
        const unsigned char b = byte(i);
        if (b == '=') {
            // Padding may fill only the third and fourth places of the final quad.
            if (i - body < 2) return invalid_symbol(i, b);
            if (pads++ == 0) first_pad = i;
            continue;
        }
        // A symbol that follows padding is reported at the offset of the first '='.
        if (pads > 0) return invalid_symbol(first_pad, '=');
        const std::uint8_t m = kTable[b];
        if (m == kInvalid) return invalid_symbol(i, b);
        last = b;
        // The first symbol lands in bits 31 to 26, so whole output bytes sit at the top: "QQ=="
        // gives 0x41000000, which is one byte, 0x41.
        acc |= std::uint32_t{m} << (26 - 6 * morsels);
        ++morsels;
    }
    if (n > 0 && morsels < 2) return fail("Invalid input length: " + std::to_string(body + morsels));
    if ((pads + morsels) % 4 != 0) return fail("Invalid padding");
    const std::size_t tail_bytes = morsels * 6 / 8;
    // These are the bits below the decoded bytes; in "QQ==" they include bits 23 to 20 of the
    // second symbol, which are zero there.
    const std::uint32_t unused = tail_bytes == 0 ? acc : acc & (0xFFFFFFFFu >> (tail_bytes * 8));
    if (unused != 0) return fail("Invalid last symbol " + std::to_string(last) + ", offset " + std::to_string(body + morsels - 1) + ".");
    for (std::size_t k = 0; k < tail_bytes; ++k) out += static_cast<char>(acc >> (24 - 8 * k));
    return out;
}

}  // namespace core
