/*
 * Computes SipHash-1-3 incrementally. write packs bytes little-endian into a 64-bit tail and
 * compresses each completed word with one round. finish folds the low byte of the length and the
 * partial tail into a last word, then runs three more rounds. finish works on copies of the state,
 * so more bytes may be written after it and a later finish covers them too.
 */
#include "brush/siphash.h"

#include <bit>

namespace core {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    // One SipRound: add-rotate-xor mixing of the four words. The order of steps is part of the
    // hash and must not change.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

}  // namespace

// The key halves are XORed with the fixed SipHash constants. Key (0, 0) is the default.
SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : m_v0(k0 ^ 0x736f6d6570736575ull),
      m_v1(k1 ^ 0x646f72616e646f6dull),
      m_v2(k0 ^ 0x6c7967656e657261ull),
      m_v3(k1 ^ 0x7465646279746573ull) {}

void SipHasher13::compress(std::uint64_t m) {
    // The message word enters v3 before the round and v0 after it. This is one compression round,
    // the "1" of 1-3.
    State s{m_v0, m_v1, m_v2, m_v3 ^ m};
    s.round();
    m_v0 = s.v0 ^ m, m_v1 = s.v1, m_v2 = s.v2, m_v3 = s.v3;
}

void SipHasher13::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte lands at bit offset 8 × (length mod 8), so a word is the same however the
        // bytes were split across write calls.
        m_tail |= static_cast<std::uint64_t>(bytes[i]) << (8 * (m_length % 8));
        ++m_length;
        if (m_length % 8 == 0) {
            compress(m_tail);
            m_tail = 0;
        }
    }
}

void SipHasher13::write_f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::uint8_t le[8];
    // Bytes are taken from the bit pattern in little-endian order whatever the host order, so
    // hashes match across platforms.
    for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    write(le, 8);
}

std::uint64_t SipHasher13::finish() const {
    // Shifting by 56 keeps only the low 8 bits of the length in the top byte. For example, 11
    // bytes give 0x0B in the top byte and the 3 pending bytes below it.
    const std::uint64_t b = static_cast<std::uint64_t>(m_length) << 56 | m_tail;
    State s{m_v0, m_v1, m_v2, m_v3 ^ b};
    s.round();
    s.v0 ^= b;
    // The 0xff marker starts finalisation, followed by three rounds.
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace core
