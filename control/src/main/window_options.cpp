/*
 * Fills the window options from the settings, with --size in place of the stored width and height,
 * a fixed name, id, 980 × 640 minimum and four samples, and the settings' language for the failure
 * message.
 */
#include "main/window_options.h"

#include "base/version.h"

namespace control {

WindowOptions window_options(const Settings& settings, const std::optional<WindowSize>& size_override) {
    WindowOptions options;
    options.app_name = std::string(k_product_name);
    options.title = std::string(k_product_name);
    options.app_id = "vellumar-control";
    const WindowSize size = size_override.value_or(WindowSize{settings.window_w, settings.window_h});
    options.width = size.w;
    options.height = size.h;
    options.min_width = 980;
    options.min_height = 640;
    options.samples = 4;
    options.failure_lang = settings.lang;
    return options;
}

}  // namespace control
