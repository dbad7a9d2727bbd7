// A proofing line placed and ready to draw under a style column: what the context cache keeps.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace control {

/// One glyph of a proofing line, in font units from the line's start and its baseline.
struct ContextGlyph {
    std::string name;
    double x = 0;
    double y = 0;
    bool target = false;  ///< the reviewed glyph, or one of the reviewed pair's glyphs

    bool operator==(const ContextGlyph&) const = default;
};

/// A shaped (or fallback) proofing line; immutable once built, shared between the cache and
/// the frame that draws it.
struct ContextRun {
    std::vector<ContextGlyph> glyphs;
    double advance = 0;  ///< total width, font units

    bool operator==(const ContextRun&) const = default;
};

/// Runs by (item index, style index), emptied when a font is opened or reloaded and when the
/// review mode changes.
using ContextCache = std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const ContextRun>>;

}  // namespace control
