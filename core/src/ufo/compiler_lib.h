// The lib entries the font compiler reads: taken from a source, carried by its
// master, given back to the compiler in the sources written for it.
#pragma once

#include <string>
#include <string_view>

#include "ufo/plist_writer.h"
#include "ufo/xml_plist.h"

namespace core {

/// Whether the compiler reads this lib key: "public.openTypeCategories",
/// "public.postscriptNames" and every "com.github.googlei18n.ufo2ft." key
/// (filters, feature writers and the rest).
bool is_compiler_lib_key(std::string_view key);

/// The text that `Master::compiler_lib` keeps for the compiler's entries of a
/// UFO lib; empty when the lib has none.
std::string compiler_lib_text(const XmlPlist& lib);

/// The same text for entries made here (by a reader of another format).
std::string compiler_lib_text(const OutPlist::Dict& entries);

/// A read value as a value to write: dates and data keep their text as strings,
/// a key written twice keeps its last value.
OutPlist out_plist_of(const XmlPlist& value);

/// Adds the entries of a `Master::compiler_lib` text to a lib being written,
/// leaving every key the lib already holds as it is. A text that does not read
/// adds nothing.
void add_compiler_lib(std::string_view text, OutPlist::Dict& lib);

}  // namespace core
