// Small text helpers of the application: Unicode white-space trimming and lossy UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace control {

/// The text without Unicode white space (the White_Space property) at either end.
/// Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_space(std::string_view text);

/// The bytes as UTF-8, each invalid sequence replaced by U+FFFD (one replacement per
/// maximal invalid subpart, as the usual lossy decoders do).
std::string utf8_lossy(std::string_view bytes);

/// Whether the bytes are valid UTF-8.
bool is_utf8(std::string_view bytes);

}  // namespace control
