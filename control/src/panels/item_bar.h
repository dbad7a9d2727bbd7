// The item bar: go back, flag the item, write what is wrong, approve and go on.
#pragma once

#include <optional>
#include <string>

#include "ui/geometry.h"

namespace control {

class App;

/// Draws the bar into the current panel over `bar`; the note field writes into the app as it
/// is typed. Answers the action word of this frame: "back", "fix" or "next" (the last control
/// that fired wins), or none.
std::optional<std::string> item_bar(App& app, const Rect& bar);

/// Whether the current item counts as flagged: it exists and its status is "fix".
bool current_item_flagged(const App& app);

}  // namespace control
