// The outlines the review screen draws, each filled into its mesh once per item, style and
// version, and handed out by shared reference until the cache is emptied.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "geometry/path.h"
#include "geometry/segment.h"
#include "source/loaded_font.h"
#include "view/fill_mesh.h"

namespace control {

/// An item's outline in one style, its bounds and its filled mesh; immutable once made.
struct CachedOutline {
    core::Path path;
    std::optional<core::Rect> bounds;
    FillMesh mesh;
};

/// Past this many entries the cache is emptied whole before the next is stored.
inline constexpr std::size_t k_outline_cache_limit = 1500;

/// The tolerance outlines are filled at, in font units.
inline constexpr float k_outline_tolerance = 0.25f;

class OutlineCache {
public:
    /// The outline of `name` in `style` of the font, or with `previous` of the previous
    /// version: there the style of the same index when both fonts have as many styles, else
    /// the style of the same name, else the only style of a one-style version. Null when the
    /// font, the style or the outline is missing (nothing is stored then, so an outline that
    /// appears later, such as a pair once shaped, is found on a later call).
    std::shared_ptr<const CachedOutline> get(const LoadedFont* font, const LoadedFont* previous, std::string_view name,
                                             std::size_t style, bool from_previous);

    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    using Key = std::tuple<std::string, std::size_t, bool>;
    /// Orders keys and lookups alike by a view of the name, so that a lookup makes no string.
    struct KeyOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return viewed(a) < viewed(b);
        }
        template <class K>
        static std::tuple<std::string_view, std::size_t, bool> viewed(const K& key) {
            return {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
        }
    };
    std::map<Key, std::shared_ptr<const CachedOutline>, KeyOrder> m_entries;
};

/// The style of the previous version that matches style `style` of the current font.
std::optional<std::size_t> previous_style_index(const LoadedFont& current, const LoadedFont& previous,
                                                std::size_t style);

}  // namespace control
