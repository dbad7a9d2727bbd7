// The application object as the frame update sees it: its operations by command, and the
// contents of the window's panels drawn from its state.
#pragma once

#include <memory>

#include "app/frame_update.h"

namespace control {

class App;

/// The frame host over an application object, which must outlive it.
std::unique_ptr<FrameHost> make_app_host(App& app);

}  // namespace control
