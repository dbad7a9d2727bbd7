// The interface language and the theme, and picking a text by language.
#pragma once

#include <cstdint>
#include <string_view>

namespace control {

/// The interface language: every text of the interface exists in both.
enum class Lang : std::uint8_t { Fr, En };

/// The colour theme: "Dark" = 0, "Light" = 1.
enum class Theme : std::uint8_t { Dark = 0, Light = 1 };

/// The French or the English text, by language.
constexpr std::string_view tr(Lang lang, std::string_view fr, std::string_view en) {
    return lang == Lang::Fr ? fr : en;
}

/// " : " in French, ": " in English: between a label and its value.
constexpr std::string_view label_separator(Lang lang) { return tr(lang, " : ", ": "); }

}  // namespace control
