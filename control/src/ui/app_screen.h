// The window's panels over the application object: one frame of the frame update, with the
// top bar, the status bar and the central panel (the welcome screen without a font) drawn
// from the App, and what they report carried out on it.
#pragma once

#include "platform/app_interface.h"

namespace control {

class App;

/// One frame of the application (the panels only when the frame has a toolkit).
void run_app_frame(App& app, FrameContext& frame);

}  // namespace control
