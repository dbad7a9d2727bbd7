// Screenshot mode: wait until the window shows the state the command line asked for, capture
// it, write the PNG and close; give up (status 1) rather than wait for what cannot come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/app_interface.h"

namespace control {

/// The capture is asked for at this frame of screenshot mode at the earliest.
inline constexpr std::uint32_t k_screenshot_frame = 40;
/// How long after that frame the run waits for the window to become ready before capturing
/// it as it is: the bound of the headless report's wait for a compilation.
inline constexpr double k_screenshot_patience_seconds = 300;
/// How often a run waiting for a compilation looks again, in seconds.
inline constexpr double k_screenshot_compile_poll = 0.05;
/// Frames the picture may take to arrive after it was asked for.
inline constexpr std::uint32_t k_screenshot_arrival_frames = 30;

/// What the application shows, as far as the capture cares.
struct ScreenshotReadiness {
    bool font_open = false;
    bool fonts_requested = false;  ///< the command line named fonts to open
    bool measured = true;          ///< glyph mode, or every join slot has been visited
    bool compile_pending = false;  ///< the open font's background compilation has no result yet
    bool script_left = false;      ///< scripted entries not replayed yet
    bool export_waiting = false;   ///< the --export= file is not written yet
};

/// The window shows what was asked: with a font, measured and compiled; with or without one,
/// no scripted entry and no export left.
bool screenshot_ready(const ScreenshotReadiness& r);

/// Waiting cannot make the window ready: fonts were named but none is open, or a script or an
/// export waits for a font that is not there (they only run with one).
bool screenshot_hopeless(const ScreenshotReadiness& r);

/// The per-run state of screenshot mode.
struct ScreenshotState {
    std::uint32_t frames = 0;            ///< frames counted, held at 39 while waiting
    std::optional<double> waiting_since;  ///< clock of the first frame that found it not ready
    std::optional<std::uint32_t> asked_at;  ///< the frame count when the capture was asked for
    bool failed = false;                 ///< the run ends with status 1
    bool done = false;                   ///< the picture was handled and the window asked to close
};

enum class ScreenshotTick {
    Counting,  ///< before the capture frame, or waiting for readiness or for the picture
    Asked,     ///< the capture was asked for in this frame
    Finished,  ///< the picture was written (or could not be) and the window was asked to close
};

/// One frame of screenshot mode: counts, keeps frames coming, asks for the capture at the 40th
/// frame once ready (or, failing, when waiting is hopeless or the patience ran out), writes the
/// picture to `path` when it arrives and asks the shell to close the window. A failure (the
/// capture of a window that never became ready, a picture that cannot be written or never
/// arrives) is handed to `report` and sets `failed`. After Finished it does nothing more. The
/// caller saves the review and marks it clean on Finished.
ScreenshotTick screenshot_mode_tick(ScreenshotState& state, const ScreenshotReadiness& readiness, FrameContext& frame,
                                    const std::filesystem::path& path,
                                    const std::function<void(const std::string&)>& report);

}  // namespace control
