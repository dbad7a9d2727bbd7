// The pointer shapes the interface asks the window for, beyond the toolkit's own set.
#pragma once

#include <imgui.h>

namespace control {

/// The crosshair of mark mode. The toolkit knows no crosshair: this value follows its own
/// cursors and is asked for the same way (ImGui::SetMouseCursor); the window shell, which sets
/// the window system's pointer itself, shows it as the standard crosshair.
inline constexpr ImGuiMouseCursor k_crosshair_cursor = ImGuiMouseCursor_COUNT;

}  // namespace control
