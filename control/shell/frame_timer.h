// Times the frames of an application object in the window: after a warm-up, frames back to
// back, then the median frame and the median of the application's own part of it.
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
    FrameTimer(std::unique_ptr<AppInterface> inner, int frames, int warm_up)
        : m_inner(std::move(inner)), m_frames(frames), m_warm_up(warm_up) {}

    void raw_input_hook(RawInput& input) override { m_inner->raw_input_hook(input); }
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
            std::printf("frames %zu  median frame %.3f ms  median update %.3f ms\n", m_frame_times.size(),
                        median_ms(m_frame_times), median_ms(m_update_times));
            frame.services().request_close();
        }
    }

private:
    static double median_ms(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return 1000 * times[times.size() / 2];
    }

    std::unique_ptr<AppInterface> m_inner;
    int m_frames;
    int m_warm_up;
    double m_last_time = -1;
    std::vector<double> m_frame_times;   ///< from one frame's start to the next
    std::vector<double> m_update_times;  ///< the application's own part of each frame
};

}  // namespace control
