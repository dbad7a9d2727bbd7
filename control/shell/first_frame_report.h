// Reports when the window's first frame is on screen, then closes: the moment (on the clock
// that every process of the machine shares) and the memory the process holds then, for a
// benchmark that started the process to set beside a bare window's.
#pragma once

#include <memory>

#include "first_frame_line.h"
#include "platform/app_interface.h"

namespace control {

class FirstFrameReport final : public AppInterface {
public:
    explicit FirstFrameReport(std::unique_ptr<AppInterface> inner) : m_inner(std::move(inner)) {}

    void raw_input_hook(RawInput& input) override { m_inner->raw_input_hook(input); }
    void on_exit() override { m_inner->on_exit(); }

    void update(FrameContext& frame) override {
        // The second frame starts once the first one's buffers were swapped.
        if (frame.frame_number >= 2) {
            print_first_frame_line();
            frame.services().request_close();
            return;
        }
        m_inner->update(frame);
        frame.services().request_repaint_after(0);
    }

private:
    std::unique_ptr<AppInterface> m_inner;
};

}  // namespace control
