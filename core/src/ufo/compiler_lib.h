// The lib entries the font compiler reads: taken from a source, carried by its
// master, given back to the compiler in the sources written for it.
#pragma once

#include <string>
#include <string_view>

#include "ufo/plist_writer.h"
#include "ufo/xml_plist.h"

namespace core {

/// The lib keys naming the compiler's feature writers and its glyph filters. A
/// designspace's own (and a Glyphs file's) stand for every master's: the
/// compiler applies them to each source in place of the source's own.
inline constexpr std::string_view k_feature_writers_key = "com.github.googlei18n.ufo2ft.featureWriters";
inline constexpr std::string_view k_filters_key = "com.github.googlei18n.ufo2ft.filters";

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

/// The feature writers and filters of a designspace's lib (those of the two it has).
OutPlist::Dict document_compiler_entries(const XmlPlist& lib);

/// A `Master::compiler_lib` text with `entries` put in, each in place of the
/// master's own entry of that key. A text that does not read is taken as empty.
std::string override_compiler_lib(std::string_view text, const OutPlist::Dict& entries);

}  // namespace core
