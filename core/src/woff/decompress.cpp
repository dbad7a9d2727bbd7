#include "woff/decompress.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace core {

namespace {

// Outputs grow as the stream produces them rather than to the declared size in one
// go, so that a hostile length costs nothing until data actually arrives.
constexpr std::size_t k_first_chunk = 64 * 1024;

/// The output buffer of a bounded decoder: grows up to `limit`, then offers one
/// scratch byte whose use proves that the stream goes on past the bound.
class BoundedOutput {
public:
    explicit BoundedOutput(std::size_t limit) : m_limit(limit) {}

    /// Room for the decoder: the unused tail of the buffer, grown when full.
    std::pair<std::uint8_t*, std::size_t> room() {
        if (m_used == m_data.size() && m_data.size() < m_limit)
            m_data.resize(std::min(m_limit, std::max(k_first_chunk, m_data.size() * 2)));
        if (m_used < m_data.size()) return {m_data.data() + m_used, m_data.size() - m_used};
        return {&m_scratch, 1};
    }
    /// Records how much of the last room the decoder left unused.
    void produced(std::size_t room_size, std::size_t left) {
        if (m_used < m_data.size()) m_used += room_size - left;
        else if (left == 0) m_overflow = true;
    }
    bool overflow() const { return m_overflow; }
    std::vector<std::uint8_t> take() && {
        m_data.resize(m_used);
        return std::move(m_data);
    }

private:
    std::size_t m_limit;
    std::vector<std::uint8_t> m_data;
    std::size_t m_used = 0;
    std::uint8_t m_scratch = 0;
    bool m_overflow = false;
};

}  // namespace

Result<std::vector<std::uint8_t>> inflate_bounded(Bytes in, std::size_t limit, const std::string& overflow_text) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail("out of memory");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    z.next_in = const_cast<Bytef*>(in.data());
    std::size_t in_left = in.size();
    BoundedOutput out(limit);
    for (;;) {
        // zlib counts in 32 bits: feed at most 1 GiB at a time.
        const auto in_chunk = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
        auto [buffer, size] = out.room();
        const auto out_chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        z.avail_in = in_chunk;
        z.next_out = buffer;
        z.avail_out = out_chunk;
        const int status = inflate(&z, Z_NO_FLUSH);
        in_left -= in_chunk - z.avail_in;
        out.produced(out_chunk, z.avail_out);
        if (out.overflow()) return fail(overflow_text);
        if (status == Z_STREAM_END) return std::move(out).take();
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR)
            return fail("corrupt deflate stream");
        if (status == Z_MEM_ERROR) return fail("out of memory");
        const bool progressed = z.avail_in != in_chunk || z.avail_out != out_chunk;
        if (!progressed) return fail(in_left == 0 ? "incomplete deflate stream" : "corrupt deflate stream");
    }
}

Result<std::vector<std::uint8_t>> brotli_decode_bounded(Bytes in, std::size_t limit,
                                                        const std::string& overflow_text) {
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return fail("out of memory");
    const std::uint8_t* next_in = in.data();
    std::size_t in_left = in.size();
    BoundedOutput out(limit);
    for (;;) {
        auto [buffer, size] = out.room();
        std::size_t out_left = size;
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state.get(), &in_left, &next_in, &out_left, &buffer, nullptr);
        out.produced(size, out_left);
        if (out.overflow()) return fail(overflow_text);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return std::move(out).take();
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return fail("Invalid Data");
    }
}

}  // namespace core
