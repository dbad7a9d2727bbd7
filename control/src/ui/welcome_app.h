// A stand-in application object that shows the welcome screen alone, for screenshots of the
// window shell, the theme and the UI fonts without the application's data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/lang.h"
#include "platform/app_interface.h"
#include "ui/palette.h"
#include "ui/wordmark.h"

namespace control {

struct WelcomeAppOptions {
    Lang lang = Lang::Fr;
    Theme theme = Theme::Dark;
    std::vector<std::vector<std::string>> recent;
    /// Write the window to this PNG at the 40th frame, then close.
    std::optional<std::filesystem::path> screenshot;
    /// Receives 1 when the screenshot could not be written (the window shell owns the app).
    int* exit_status = nullptr;
};

/// The eight letters of the product word, shaped from the embedded semibold sans, for the
/// wordmark until the application supplies its own.
std::vector<LogoLetter> sans_logo_letters();

class WelcomeApp final : public AppInterface {
public:
    WelcomeApp(CreationContext& creation, WelcomeAppOptions options);

    void raw_input_hook(RawInput&) override {}
    void update(FrameContext& frame) override;
    void on_exit() override {}

private:
    void top_bar(FrameContext& frame);
    void screenshot_tick(FrameContext& frame);

    WelcomeAppOptions m_options;
    ThemePalette m_palette;
    std::vector<LogoLetter> m_logo;
    int m_screenshot_frames = 0;
    bool m_screenshot_requested = false;
};

}  // namespace control
