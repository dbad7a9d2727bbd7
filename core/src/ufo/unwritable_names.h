// Names that an XML file cannot carry, refused before a UFO holding them is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ufo/ufo_writer.h"

namespace core {

/// The name with each character XML cannot hold shown as "<U+FFFE>"; the name itself when it
/// has none.
std::string shown_name(std::string_view name);

/// The error for a UFO whose glyph, group or anchor names hold a character that XML cannot
/// hold, or nothing when none does: written, the file names would keep the character and the
/// property lists and GLIF files drop it, and the compiler would look for files that are not
/// there, or take two glyphs for one. "2 nom(s) que le compilateur ne peut pas lire (U+FFFE et
/// U+FFFF n'ont pas de place en XML) : glyphe a<U+FFFE>, ancre top<U+FFFF> de b", at most
/// eight, then "…".
std::optional<std::string> unwritable_names_error(const OutUfo& ufo);

}  // namespace core
