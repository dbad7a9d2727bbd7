// The window's screens over the application object: the contents of its panels, drawn from
// its state, answering the commands that App::run carries out.
#pragma once

#include <memory>
#include <vector>

#include "app/frame_update.h"

namespace control {

class App;
struct ReviewScreen;

/// The frame host over an application object, which must outlive it.
std::unique_ptr<FrameHost> make_app_host(App& app);

/// The review body of the application with a font open, drawn into the current panel over
/// `rect` with its caches in `screen`; answers what it asks for, for App::run to carry out.
/// The host's central panel, and a test's or a benchmark's.
std::vector<AppCommand> app_review_body(App& app, ReviewScreen& screen, const Rect& rect);

}  // namespace control
