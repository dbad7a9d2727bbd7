// Shell services that only record what the application asked for.
#pragma once

#include <string>
#include <vector>

#include <imgui.h>

#include "platform/app_interface.h"
#include "platform/key_feed.h"

namespace control::testing {

struct FakeShell final : ShellServices {
    std::vector<Key> withdrawn_keys;
    std::vector<std::string> withdrawn_texts;
    std::string clipboard;
    double repaint_after = -1;           ///< the last request
    std::vector<double> repaint_requests;  ///< every request, in order
    bool close = false;
    bool screenshot = false;

    void set_clipboard(const std::string& text) override { clipboard = text; }
    void request_repaint_after(double seconds) override {
        repaint_after = seconds;
        repaint_requests.push_back(seconds);
    }
    void request_close() override { close = true; }
    void request_screenshot() override { screenshot = true; }
    /// When set, what is withdrawn is taken from this feed and from the current toolkit
    /// context, as the window shell does.
    ToolkitFeed* toolkit_feed = nullptr;

    void withdraw_key(Key key) override {
        withdrawn_keys.push_back(key);
        if (toolkit_feed) toolkit_feed->withdraw_press(ImGui::GetIO(), key);
    }
    void withdraw_text(const std::string& text) override {
        withdrawn_texts.push_back(text);
        if (toolkit_feed) toolkit_feed->withdraw_text(ImGui::GetIO(), text);
    }
};

}  // namespace control::testing
