// The window's panels over the application object: the header with its menus, then the status
// bar and the central panel (the welcome screen without a font). They draw from the App and
// report what the user chose; the App acts on it.
#pragma once

#include "app/menu_actions.h"
#include "platform/app_interface.h"

namespace control {

class App;

/// The header panel: wordmark and menus. Needs the toolkit's frame to be open.
HeaderChoices show_header_panel(App& app, FrameContext& frame);

/// Every panel below the header, the central one last.
BodyChoices show_body_panels(App& app, FrameContext& frame);

}  // namespace control
