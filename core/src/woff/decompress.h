// zlib and Brotli decoding with a hard bound on what a stream may produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cff/big_endian.h"
#include "result.h"

namespace core {

/// Decodes one zlib stream (RFC 1950) to its end. A stream that would produce more
/// than `limit` bytes fails with `overflow_text` as soon as it passes the bound;
/// damaged data fails with "corrupt deflate stream", data that ends before the
/// stream does with "incomplete deflate stream". Bytes after the stream are ignored.
Result<std::vector<std::uint8_t>> inflate_bounded(Bytes in, std::size_t limit, const std::string& overflow_text);

/// Decodes one Brotli stream to its end, with the same bound; any decoding error,
/// a cut stream included, fails with "Invalid Data".
Result<std::vector<std::uint8_t>> brotli_decode_bounded(Bytes in, std::size_t limit,
                                                        const std::string& overflow_text);

}  // namespace core
