// The application object's side of the frame's commands: each one carried out with the
// operation it names.
#pragma once

#include "app/app_command.h"
#include "platform/app_interface.h"

namespace control {

class App;

/// Carries out one command on the application. Quit asks the shell to close the window; the
/// focus keys' texts are taken out of the frame's input. A/G do nothing without a previous
/// version; the zoom keys keep the zoom within 1 … 40 and recentre at 1.
void run_app_command(App& app, const AppCommand& command, FrameContext& frame);

}  // namespace control
