// The card shown in place of the drawing when no item of the pass passes the filters, and
// the note of an empty "To fix" list.
#pragma once

#include <string_view>

#include "base/lang.h"
#include "base/review_mode.h"
#include "record/review.h"
#include "ui/palette.h"

namespace control {

enum class EmptyCardAction { None, ShowEverything, NewPass };

/// The card's content, each line centred in the current region: the reason, the pass's
/// counts, "Show everything" and, with items flagged, the new-pass button. The caller
/// carries out the button clicked (Show everything: every status, no group, not at the
/// end; New pass: a pass from the flagged items).
EmptyCardAction empty_list_card(const ThemePalette& palette, Lang lang, ReviewMode mode, std::string_view reason,
                                const StatusCounts& counts);

/// The note of the "To fix" list while nothing is flagged.
void fix_list_empty(const ThemePalette& palette, Lang lang, ReviewMode mode);

/// "{seen} / {total} vus · {fix} à corriger", the counts line of the card.
std::string empty_card_counts(Lang lang, const StatusCounts& counts);

}  // namespace control
