// Whether a ligature's name holds the letter i, which Turkic languages keep apart from dotless i.
#pragma once

#include <string_view>

namespace core {

/// True when a piece of the name cut at every "_" is "i" or starts with "i."
/// (i, f_i, i.sc, f_i.alt); empty pieces are passed over.
bool ligature_has_i(std::string_view name);

}  // namespace core
