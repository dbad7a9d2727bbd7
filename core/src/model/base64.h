// Strict standard base64 decoding, as scan bitmaps are stored in project files.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace core {

/// The bytes of canonical base64 text (RFC 4648 alphabet, "=" padding exactly as
/// an encoder writes it, no white space, zero unused bits). Fails with "Invalid
/// symbol B, offset N.", "Invalid input length: N", "Invalid last symbol B,
/// offset N." or "Invalid padding", B being the byte value and N counted from 0.
Result<std::string> decode_base64(std::string_view text);

}  // namespace core
