// The glyph-lib keys that carry a layer's metric keys in a UFO.
#pragma once

#include <string_view>

namespace core {

/// Our own keys, looked up first.
inline constexpr std::string_view lsb_key_lib_key = "com.moorbright.vellumar.lsbKey";
inline constexpr std::string_view rsb_key_lib_key = "com.moorbright.vellumar.rsbKey";
inline constexpr std::string_view width_key_lib_key = "com.moorbright.vellumar.widthKey";

/// The Glyphs editor's keys, as glyphsLib writes them; read when ours are absent.
inline constexpr std::string_view glyphs_lsb_key_lib_key = "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey";
inline constexpr std::string_view glyphs_rsb_key_lib_key = "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey";
inline constexpr std::string_view glyphs_width_key_lib_key = "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey";

}  // namespace core
