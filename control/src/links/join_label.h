// The short text that names how a pair joins, in French or English.
#pragma once

#include <string>

#include "links/join_measure.h"

namespace control {

/// "ligature" for a skipped measure; "gap 12" / "écart 12" across a gap; "blended
/// join" / "raccord fondu" without a crossing; else "join 35°" / "raccord 35°",
/// followed by " · knot 8" / " · nœud 8" with a knot. Numbers are whole, ties to even.
std::string join_label(const JoinMeasure& measure, bool english);

/// The number rounded to a whole number, ties to even, a negative value that rounds
/// to zero keeping its sign ("-0"); `decimals` digits after the point when asked.
std::string fixed_text(double value, int decimals = 0);

}  // namespace control
