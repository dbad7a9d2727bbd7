// SipHash-1-3, the 64-bit keyed hash of the inking cache's stroke keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

/// SipHash with one compression and three finalisation rounds over the bytes
/// written so far, in the order written.
class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

    void write(const void* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void write_u8(std::uint8_t b) { write(&b, 1); }
    /// The 8 little-endian bytes of the value's bits.
    void write_f64(double v);

    std::uint64_t finish() const;

private:
    void compress(std::uint64_t m);

    std::uint64_t m_v0, m_v1, m_v2, m_v3;
    std::uint64_t m_tail = 0;  ///< bytes not yet compressed, little-endian
    std::size_t m_length = 0;
};

}  // namespace core
