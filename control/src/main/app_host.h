// The window's screens over the application object: the contents of its panels, drawn from
// its state, answering the commands that App::run carries out.
#pragma once

#include <memory>
#include <vector>

#include "app/frame_update.h"

namespace control {

class App;
struct EditedFields;
struct ReviewScreen;

/// The frame host over an application object, which must outlive it. The screens only read
/// the application; what they edit in place is `edited`, the application's own record of it
/// (App::edited), and every other change goes back as a command for App::run.
std::unique_ptr<FrameHost> make_app_host(const App& app, EditedFields& edited);

/// The review body of the application with a font open, drawn into the current panel over
/// `rect` with its caches in `screen`, the shown item settled first; answers what it asks for,
/// for App::run to carry out. A test's or a benchmark's way to the host's central panel.
std::vector<AppCommand> app_review_body(App& app, ReviewScreen& screen, const Rect& rect);

}  // namespace control
