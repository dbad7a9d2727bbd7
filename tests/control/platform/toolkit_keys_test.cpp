#include "platform/toolkit_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace control {
namespace {

constexpr int k_x = 88, k_q = 81, k_ctrl = 341, k_n = 78;

using Keys = std::array<bool, 512>;

// The key states the toolkit is shown, frame after frame, until nothing waits.
std::vector<Keys> frames_shown(const std::deque<ToolkitKey>& typed) {
    Keys down{};
    std::vector<Keys> shown;
    std::deque<ToolkitKey> pending = typed;
    do {
        pending = apply_toolkit_keys(down, std::move(pending));
        shown.push_back(down);
    } while (!pending.empty() && shown.size() < 100);
    return shown;
}

// Typed in one frame, as a loaded machine polls them: every state the toolkit is shown is one
// the typing went through, in its order (no chord that was never typed), each press is seen
// down in a frame of its own, and the last state is the typing's.
TEST(ToolkitKeys, FramesShowTheTypingsStatesInOrderAndEveryPress) {
    const struct Case {
        const char* what;
        std::deque<ToolkitKey> typed;
    } cases[] = {
        // The end of "apex" then Ctrl+Q: an X held back past Ctrl would be a cut.
        {"two taps of x then Ctrl+Q",
         {{k_x, true}, {k_x, false}, {k_x, true}, {k_x, false}, {k_ctrl, true}, {k_q, true}, {k_ctrl, false}, {k_q, false}}},
        {"a tap of n then a tap of x", {{k_n, true}, {k_n, false}, {k_x, true}, {k_x, false}}},
        {"a repeat is dropped", {{k_x, true}, {k_x, true, true}, {k_x, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Keys> went_through{Keys{}};
        for (const ToolkitKey& t : c.typed) {
            if (t.repeat) continue;
            went_through.push_back(went_through.back());
            went_through.back()[t.code] = t.down;
        }
        const std::vector<Keys> shown = frames_shown(c.typed);
        std::size_t at = 0;
        for (std::size_t f = 0; f < shown.size(); ++f) {
            while (at < went_through.size() && went_through[at] != shown[f]) ++at;
            ASSERT_LT(at, went_through.size()) << "frame " << f << " shows a state never typed, or out of order";
        }
        EXPECT_EQ(shown.back(), went_through.back());
        for (const ToolkitKey& t : c.typed) {
            if (!t.down || t.repeat) continue;
            std::size_t presses = 0, seen = 0;
            for (const ToolkitKey& u : c.typed) presses += u.code == t.code && u.down && !u.repeat;
            for (std::size_t f = 0; f < shown.size(); ++f) {
                seen += shown[f][t.code] && (f == 0 || !shown[f - 1][t.code]);
            }
            EXPECT_EQ(seen, presses) << "key " << t.code;
        }
    }
}

}  // namespace
}  // namespace control
