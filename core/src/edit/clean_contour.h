// Contour clean-up after fitting and booleans: stray handles, flat curves, crowded and needless nodes.
#pragma once

#include "model/glyph.h"

namespace core {

/// Cleans the contour in place: drops handles that point back against their
/// segment, straightens curves lying within a fraction of a unit of their
/// chord, merges nodes closer than 1.5 units and removes nodes in the middle of
/// straight runs (never the ends of an open contour, and never below two
/// nodes). The closed flag and the ink are kept; smooth flags are set anew.
void clean_contour(Contour& contour);

}  // namespace core
