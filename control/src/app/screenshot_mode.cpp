/*
 * Drives the capture through one call per frame. It counts frames up to k_screenshot_frame, then
 * waits for readiness by holding the count one below that frame. Once ready it asks for the
 * capture, then waits a bounded number of frames for the picture before writing it and asking to
 * close. ScreenshotState carries the count, the waiting clock and the frame of the request between
 * calls. Each failure is reported through the callback and leaves failed set.
 */
#include "app/screenshot_mode.h"

#include "platform/image.h"

namespace control {

namespace {

ScreenshotTick finish(ScreenshotState& state, FrameContext& frame) {
    state.done = true;
    frame.services().request_close();
    return ScreenshotTick::Finished;
}

}  // namespace

bool screenshot_ready(const ScreenshotReadiness& r) {
    // With a font open, measurement must be complete and no compilation pending; with or without a
    // font, no script entry or export may be left.
    if (r.font_open && (!r.measured || r.compile_pending)) return false;
    return !r.script_left && !r.export_waiting;
}

bool screenshot_hopeless(const ScreenshotReadiness& r) {
    // An open font rules this out. Without one, a requested font, a script or an export can never
    // complete.
    if (r.font_open) return false;
    return r.fonts_requested || r.script_left || r.export_waiting;
}

ScreenshotTick screenshot_mode_tick(ScreenshotState& state, const ScreenshotReadiness& readiness, FrameContext& frame,
                                    const std::filesystem::path& path,
                                    const std::function<void(const std::string&)>& report) {
    if (state.done) return ScreenshotTick::Finished;

    if (state.asked_at) {
        if (frame.screenshot) {
            if (auto written = write_png(path, *frame.screenshot); !written) {
                report("capture d'écran non enregistrée : " + written.error());
                state.failed = true;
            }
            return finish(state, frame);
        }
        frame.services().request_repaint_after(0);
        // The counter saturates instead of wrapping.
        if (state.frames < UINT32_MAX) ++state.frames;
        // The unsigned difference cannot wrap, because frames only grows after asked_at was set.
        // For example, asked at 40, the run gives up on the tick that makes frames 71.
        if (state.frames - *state.asked_at > k_screenshot_arrival_frames) {
            report("capture d'écran : l'image de la fenêtre n'est pas arrivée");
            state.failed = true;
            return finish(state, frame);
        }
        return ScreenshotTick::Counting;
    }

    ++state.frames;
    if (state.frames < k_screenshot_frame) {
        frame.services().request_repaint_after(0);
        return ScreenshotTick::Counting;
    }

    const bool hopeless = screenshot_hopeless(readiness);
    if (hopeless || !screenshot_ready(readiness)) {
        // This is set once and never cleared, so patience is measured from the first frame that
        // was not ready.
        if (!state.waiting_since) state.waiting_since = frame.time;
        const bool out_of_patience = frame.time - *state.waiting_since >= k_screenshot_patience_seconds;
        if (!hopeless && !out_of_patience) {
            // The next tick's increment brings the count back to k_screenshot_frame, so readiness
            // is checked again on every frame.
            state.frames = k_screenshot_frame - 1;
            // A compilation runs in its own process: drawing flat out while it works would
            // only take the processor from it.
            frame.services().request_repaint_after(readiness.compile_pending ? k_screenshot_compile_poll : 0);
            return ScreenshotTick::Counting;
        }
        // Waiting longer would never end the run: capture what the window shows, and say so.
        report(hopeless ? std::string("capture d'écran : aucune fonte ouverte, la fenêtre est capturée telle quelle")
                     : "capture d'écran : la fenêtre n'est pas prête après " +
                           std::to_string(int(k_screenshot_patience_seconds)) + " s, elle est capturée telle quelle");
        state.failed = true;
    }
    // This is reached after a reported failure too: the capture still goes ahead.
    state.asked_at = state.frames;
    frame.services().request_repaint_after(0);
    frame.services().request_screenshot();
    return ScreenshotTick::Asked;
}

}  // namespace control
