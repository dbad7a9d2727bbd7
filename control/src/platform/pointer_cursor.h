// The pointer shapes the interface asks the window for, beyond the toolkit's own set.
#pragma once

#include <imgui.h>

namespace control {

/// The crosshair of mark mode. The toolkit knows no crosshair: this value follows its own
/// cursors and is asked for the same way (ImGui::SetMouseCursor); the window shell, which sets
/// the window system's pointer itself, shows it as the standard crosshair.
inline constexpr ImGuiMouseCursor k_crosshair_cursor = ImGuiMouseCursor_COUNT;

/// The open hand over a drawing that can be dragged, and the closed hand while it is dragged.
/// The toolkit's own hand is the link pointer (a pointing finger); these are the pointer
/// theme's grab shapes, asked for the same way as the crosshair.
inline constexpr ImGuiMouseCursor k_grab_cursor = ImGuiMouseCursor_COUNT + 1;
inline constexpr ImGuiMouseCursor k_grabbing_cursor = ImGuiMouseCursor_COUNT + 2;

}  // namespace control
