// Two windows on one review: the changes one made since it last read or wrote the file,
// applied over what the file holds now, so that neither undoes the other's work.
#pragma once

#include <optional>

#include "record/review.h"

namespace control {

/// One item's entry merged: `theirs` (the file's, none when it has no entry) with the
/// changes that `mine` made since `base` applied field by field. A status or note that
/// `mine` did not change is the file's; a mark it dropped is added to the file's marks,
/// one it removed is removed, a mark note it changed is changed (a mark is known by its
/// place and style). Only a field both sides changed takes `mine`'s value, the later
/// save. An entry removed here is removed; one removed elsewhere but changed here comes
/// back as `mine` has it. The note that approving empties does not undo a note written
/// elsewhere. None: the item has no entry.
std::optional<Entry> merge_entry(const Entry* base, const Entry* mine, const Entry* theirs);

/// The review `theirs` (the file as it is now) with the changes that `mine` made since
/// `base` (the file as this window last read or wrote it) applied over it, item by item
/// and field by field (merge_entry); every entry `mine` left alone is the file's. A pass that `mine` added is appended, one it
/// deleted is removed; a pass deleted elsewhere comes back only when `mine` changed it.
/// Passes are known by their date and list (the first pass is always the first). The
/// family, paths, hidden styles and each pass's position and previous version are
/// `mine`'s when it changed them, else the file's. The current pass is `mine`'s, or the
/// file's when `mine`'s is gone.
Review merge_review(const Review& base, const Review& mine, const Review& theirs);

/// A rescue copy brought back into a window's review as that window's own unsaved work
/// would be: the changes the copy made since `copy_base` (the review it was based on)
/// applied over `window`, item by item and field by field, its other passes included.
/// Without a base the copy only fills in what the window lacks (a status, a note, its
/// marks), and an entry it lacks is left alone. The window stays on its current pass.
Review merge_rescue_copy(const Review& window, const Review& copy, const std::optional<Review>& copy_base);

}  // namespace control
