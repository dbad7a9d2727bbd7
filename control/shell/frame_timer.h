// Times the frames of an application object in the window: after a warm-up, frames back to
// back, then the median and the 99th percentile of the frame and of the application's own part
// of it. Navigating, each frame also presses the key that steps to the next item.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/app_interface.h"

namespace control {

class FrameTimer final : public AppInterface {
public:
    /// Times `frames` frames once `warm_up` frames have run, prints the medians and closes.
    FrameTimer(std::unique_ptr<AppInterface> inner, int frames, int warm_up, bool navigate = false)
        : m_inner(std::move(inner)), m_frames(frames), m_warm_up(warm_up), m_navigate(navigate) {}

    void raw_input_hook(RawInput& input) override {
        if (m_navigate) {
            input.events.emplace_back(KeyEvent{Key::Right, true, false, 0});
            input.events.emplace_back(KeyEvent{Key::Right, false, false, 0});
        }
        m_inner->raw_input_hook(input);
    }
    void on_exit() override { m_inner->on_exit(); }

    void update(FrameContext& frame) override {
        const auto started = std::chrono::steady_clock::now();
        m_inner->update(frame);
        const double own = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        frame.services().request_repaint_after(0);
        if (int(frame.frame_number) <= m_warm_up) return;
        if (m_last_time >= 0) {
            m_frame_times.push_back(frame.time - m_last_time);
            m_update_times.push_back(own);
        }
        m_last_time = frame.time;
        if (int(m_frame_times.size()) == m_frames) {
            std::printf("frames %zu  median frame %.3f ms  median update %.3f ms  p99 frame %.3f ms  p99 update %.3f ms\n",
                        m_frame_times.size(), rank_ms(m_frame_times, 0.5), rank_ms(m_update_times, 0.5),
                        rank_ms(m_frame_times, 0.99), rank_ms(m_update_times, 0.99));
            frame.services().request_close();
        }
    }

private:
    /// The time below which this share of the frames stayed (0.5: the median).
    static double rank_ms(std::vector<double> times, double share) {
        std::sort(times.begin(), times.end());
        const auto at = std::min(times.size() - 1, static_cast<std::size_t>(share * double(times.size())));
        return 1000 * times[at];
    }

    std::unique_ptr<AppInterface> m_inner;
    int m_frames;
    int m_warm_up;
    bool m_navigate;
    double m_last_time = -1;
    std::vector<double> m_frame_times;   ///< from one frame's start to the next
    std::vector<double> m_update_times;  ///< the application's own part of each frame
};

}  // namespace control
