/*
 * Builds the window request from the settings, with --size taking the place of the stored width
 * and height, and the text shown when the display cannot start.
 */
#include "main/window_spec.h"

#include "main/version.h"

namespace control {

WindowSpec window_spec(const Settings& settings, const std::optional<WindowSize>& size_override) {
    WindowSpec spec;
    spec.app_name = std::string(k_product_name);
    spec.title = std::string(k_product_name);
    spec.app_id = std::string(k_app_id);
    spec.initial = size_override.value_or(WindowSize{settings.window_w, settings.window_h});
    spec.min = WindowSize{980, 640};
    return spec;
}

// Only Lang::Fr gets the French sentence; every other language gets the English one. The shell's
// error follows the blank line as given, even when empty.
std::string display_failure_text(Lang lang, std::string_view shell_error) {
    std::string text =
        lang == Lang::Fr
            ? "Impossible d'initialiser l'affichage (carte graphique compatible Metal, Vulkan ou "
              "DirectX 12 requise)."
            : "Could not initialise the display (a Metal, Vulkan or DirectX 12 capable graphics "
              "card is required).";
    text += "\n\n";
    text += shell_error;
    return text;
}

}  // namespace control
