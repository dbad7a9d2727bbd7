// A font's feature code composed afresh: the generated blocks, then the user's code.
#pragma once

#include "model/font.h"

namespace core {

/// Rewrites `font.features` as the collisions block and, with `auto_features`
/// set, the automatic block, each between its marker lines, followed by the
/// user's code (old generated blocks removed). When a block is written, every
/// `languagesystem` statement (generated or the user's) is moved in front of
/// it, each once and DFLT dflt first; the rest of the user's code is kept byte
/// for byte. Composing a composed text again gives the same text.
void compose_feature_text(Font& font);

}  // namespace core
