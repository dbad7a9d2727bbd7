// Positions in the design space: axis maps, the nearest master, rule substitution.
#pragma once

#include "model/font.h"

namespace core {

/// The design value of a user value through the axis's (user, design) pairs,
/// piecewise linear and flat beyond the ends; unchanged when fewer than two
/// finite pairs are given.
double map_axis_value(const Axis& axis, double user);

/// v as −1 at `lo`, 0 at `d`, +1 at `hi`, linear on each side; 0 on a side
/// that has no extent.
double normalize_axis_value(double v, double lo, double d, double hi);

/// The master nearest to a location of user values: squared distance of the
/// normalized design values over every axis, each value clamped to its axis
/// first and an absent one standing at the axis default; the earliest master
/// wins ties. Null only for a font without masters.
const Master* nearest_master(const Font& font, const Location& location);

/// A rule's condition sets, any one of which applies it: the first is its
/// own range followed by `also` (none for a rule without a range of its
/// own), then come the `or_sets`.
std::vector<std::vector<RuleCondition>> rule_condition_sets(const Rule& rule);

/// Bakes the rules into the glyphs at a location of user values, then empties
/// `font.rules`. A rule applies when, for one of its condition sets, every
/// condition's axis value there (the axis default when absent), mapped to
/// design space, lies within the condition's range; each substitution then
/// gives the replaced glyph a copy of the replacing glyph's layers. A set
/// without conditions holds everywhere, one with a condition naming no axis
/// never holds; pairs naming a missing glyph are skipped.
void apply_rules(Font& font, const Location& location);

/// The reduction of a single-master copy of a font: `apply_rules` at the
/// master's location.
void reduce_to_master(Font& font, const Location& master_location);

}  // namespace core
