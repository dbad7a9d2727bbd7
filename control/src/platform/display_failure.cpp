// The parts of the window shell that need no window: the display-failure report and the icon.
#include <cstdio>

#include "platform/backend.h"
#include "platform/embedded_assets.h"
#include "platform/image.h"

namespace control {

// Builds the text of the display-failure box: a fixed sentence in the chosen language, a blank
// line, then the description exactly as given.
std::string display_failure_text(Lang lang, std::string_view description) {
    std::string text(tr(lang,
                        "Impossible d'initialiser l'affichage (carte graphique compatible Metal, Vulkan ou "
                        "DirectX 12 requise).",
                        "Could not initialise the display (a Metal, Vulkan or DirectX 12 capable graphics "
                        "card is required)."));
    text += "\n\n";
    text += description;
    return text;
}

int report_display_failure(Dialogs& dialogs, Lang lang, std::string_view description) {
    // Waits until the box is dismissed; its result is ignored, so the line below reaches standard
    // error whether or not a box could be shown.
    dialogs.message("Vellumar Dizuduz", display_failure_text(lang, description), MessageLevel::Error);
    std::string line = "Error: " + std::string(description) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Always 1, a failing exit status.
    return 1;
}

std::shared_ptr<const RgbaImage> embedded_window_icon() {
    auto image = decode_rgba_png(window_icon_png());
    // A PNG that does not decode gives a null pointer, not an empty image.
    if (!image) return nullptr;
    return std::make_shared<const RgbaImage>(std::move(*image));
}

}  // namespace control
