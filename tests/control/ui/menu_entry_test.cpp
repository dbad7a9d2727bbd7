/*
 * Drives the gated menu entry through real toolkit frames. Each test builds a MenuProbe and runs
 * frames of its body until the popup is open. It then clicks at the centre the probe recorded for
 * the entry and reads the probe's flags. The click point comes from earlier frames, so those
 * frames must have drawn the popup.
 */
#include <gtest/gtest.h>

#include "toolkit_fixture.h"
#include "ui/menu_entry.h"

namespace control {
namespace {

// A popup menu holding one gated entry, opened on the first frame; records where the entry is
// and whether it answered true.
struct MenuProbe {
    bool enabled = true;
    bool open_now = true;
    bool clicked = false;
    bool menu_open = false;
    ImVec2 entry_centre{0, 0};

    void operator()() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        if (open_now) ImGui::OpenPopup("menu");
        // Cleared after the first call, so the popup is opened once and later frames only keep it
        // open.
        open_now = false;
        ImGui::SetNextWindowPos(ImVec2(50, 50));
        // Reset every frame, so menu_open says whether the popup was drawn in the latest frame.
        menu_open = false;
        if (ImGui::BeginPopup("menu")) {
            menu_open = true;
            if (menu_entry_gated(enabled, "Reload the font", "Ctrl+R")) clicked = true;
            // The entry is the last item submitted, so this rectangle is the entry's.
            ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            entry_centre = ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2);
            ImGui::EndPopup();
        }
        ImGui::End();
    }
};

TEST(MenuEntryGated, AnEnabledEntryAnswersItsClickAndClosesTheMenu) {
    testing::Toolkit toolkit;
    MenuProbe probe;
    auto body = [&] { probe(); };
    for (int i = 0; i < 3; ++i) toolkit.frame(body);
    ASSERT_TRUE(probe.menu_open);
    toolkit.click(body, probe.entry_centre);
    EXPECT_TRUE(probe.clicked);
    toolkit.frame(body);
    EXPECT_FALSE(probe.menu_open);
}

TEST(MenuEntryGated, ADisabledEntryNeverAnswersNorClosesTheMenu) {
    testing::Toolkit toolkit;
    MenuProbe probe;
    probe.enabled = false;
    auto body = [&] { probe(); };
    for (int i = 0; i < 3; ++i) toolkit.frame(body);
    ASSERT_TRUE(probe.menu_open);
    toolkit.click(body, probe.entry_centre);
    toolkit.frame(body);
    EXPECT_FALSE(probe.clicked);
    EXPECT_TRUE(probe.menu_open);
}

}  // namespace
}  // namespace control
