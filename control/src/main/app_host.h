// The application object as the frame update sees it: its operations by command, and the
// contents of the window's panels drawn from its state.
#pragma once

#include <memory>

#include "app/frame_update.h"

namespace control {

class App;
struct ReviewScreen;

/// The frame host over an application object, which must outlive it.
std::unique_ptr<FrameHost> make_app_host(App& app);

/// The review body of the application with a font open, drawn into the current panel over
/// `rect` with its caches in `screen`; what it asks for is run at once. The host's central
/// panel, and a test's or a benchmark's.
void app_review_body(App& app, ReviewScreen& screen, FrameContext& frame, const Rect& rect);

}  // namespace control
