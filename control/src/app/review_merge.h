// Two windows on one review: the changes one made since it last read or wrote the file,
// applied over what the file holds now, so that neither undoes the other's work.
#pragma once

#include "app/review.h"

namespace control {

/// The review `theirs` (the file as it is now) with the changes that `mine` made since
/// `base` (the file as this window last read or wrote it) applied over it, item by item:
/// an entry (status, note and marks) that `mine` changed, added or removed replaces the
/// file's; every other entry is the file's. A pass that `mine` added is appended, one it
/// deleted is removed; a pass deleted elsewhere comes back only when `mine` changed it.
/// Passes are known by their date and list (the first pass is always the first). The
/// family, paths, hidden styles and each pass's position and previous version are
/// `mine`'s when it changed them, else the file's. The current pass is `mine`'s, or the
/// file's when `mine`'s is gone.
Review merge_review(const Review& base, const Review& mine, const Review& theirs);

}  // namespace control
