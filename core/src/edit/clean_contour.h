// Contour clean-up after fitting and booleans: stray handles, flat curves, crowded and needless nodes.
#pragma once

#include <vector>

#include "edit/edit_node.h"
#include "model/glyph.h"

namespace core {

/// Cleans the contour in place: drops handles that point back against their
/// segment, straightens curves lying within a fraction of a unit of their
/// chord, merges nodes closer than 1.5 units and removes nodes in the middle of
/// straight runs (never the ends of an open contour, and never below two
/// nodes), and cuts small loops out of a closed contour (`remove_small_loops`).
/// The closed flag and the ink are kept; smooth flags are set anew.
void clean_contour(Contour& contour);

/// Where a closed contour's outline crosses itself and the stretch between the
/// two passes through the crossing encloses at most 50 square units (a curl of
/// the curve fit, a twist of rounding), cuts that stretch out: the two sides
/// meet at a new node at the crossing (whole units), their curves cut there.
void remove_small_loops(std::vector<EditNode>& nodes);

}  // namespace core
