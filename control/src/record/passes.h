// The passes of a review: a new pass from what was flagged, switching, clearing and
// deleting passes, and the texts that go with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "record/review.h"

namespace control {

/// Appends a pass over `list`, comparing against `before`, and makes it current. The
/// pass starts with no status: those of the pass it came from stay there.
void append_pass(Review& review, std::vector<std::string> list, std::vector<std::string> before,
                 std::string created);

/// Records the item the current pass is left on (none: keeps what it held).
void leave_current_pass(Review& review, std::optional<std::string_view> current_item);

/// Makes another pass current; false, changing nothing, for the current pass or an index
/// that names no pass.
bool select_pass(Review& review, std::size_t index);

/// Clears every status, note and mark of the current pass; its list, position, previous
/// version and date stay.
void clear_current_pass(Review& review);

/// Deletes the current pass and makes the one before it current; false, changing
/// nothing, on the first pass, which always stays.
bool delete_current_pass(Review& review);

/// Whether a previous version is compiled when it loads: only in the joins mode (its
/// pairs have to be shaped), and only when one of its files is a source.
bool previous_needs_compile(std::span<const std::string> paths, ReviewMode mode);

// ---- texts ----------------------------------------------------------------------------

/// "Aucun glyphe à corriger dans cette passe : rien à revoir." (the same in the joins mode).
std::string no_fix_to_review_text(Lang lang);
/// "Passe N : C glyphes à revoir" / "Pass N: C pairs to review".
std::string new_pass_text(Lang lang, std::uint64_t pass_number, std::size_t count, ReviewMode mode);
/// What follows new_pass_text when the pass's snapshot could not be made: ". Version
/// précédente non gardée : why" / ". Previous version not kept: why".
std::string previous_not_kept_text(Lang lang, std::string_view why);
/// What a new pass does while its snapshot is under way: "passe N : copie de la fonte…" /
/// "pass N: copying the font…", then "… lecture de la version précédente…" / "… reading the
/// previous version…".
std::string pass_under_way_text(Lang lang, std::uint64_t pass_number, bool reading);
std::string clear_pass_question(Lang lang);
/// "Supprimer la passe N ?" / "Delete pass N ?".
std::string delete_pass_question(Lang lang, std::uint64_t pass_number);

}  // namespace control
