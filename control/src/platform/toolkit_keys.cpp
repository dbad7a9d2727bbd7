#include "platform/toolkit_keys.h"

#include <vector>

namespace control {

std::deque<ToolkitKey> apply_toolkit_keys(std::span<bool> keys_down, std::deque<ToolkitKey> pending) {
    std::vector<bool> changed(keys_down.size(), false);
    while (!pending.empty()) {
        const ToolkitKey t = pending.front();
        if (t.code < 0 || static_cast<std::size_t>(t.code) >= keys_down.size() || t.repeat) {
            pending.pop_front();
            continue;
        }
        const auto code = static_cast<std::size_t>(t.code);
        if (changed[code]) break;
        if (keys_down[code] != t.down) changed[code] = true;
        keys_down[code] = t.down;
        pending.pop_front();
    }
    return pending;
}

}  // namespace control
