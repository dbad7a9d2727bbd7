// Telling changed items from unchanged ones against the previous version, a slice of
// the item list per frame so that a big font never freezes the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace control {

struct LoadedFont;

/// The previous version's style compared with style `s` of the font: `s` itself when
/// both have as many styles, else the previous style of the same name, else style 0
/// when the previous version has a single style, else none (the style is skipped).
/// Works on any lists of records with a `name`.
template <class Styles, class PreviousStyles>
std::optional<std::size_t> match_previous_style(const Styles& font_styles, const PreviousStyles& previous_styles,
                                                std::size_t s) {
    if (font_styles.size() == previous_styles.size()) {
        if (s < previous_styles.size()) return s;
        return std::nullopt;
    }
    if (s >= font_styles.size()) return std::nullopt;
    const std::string_view name = font_styles[s].name;
    for (std::size_t i = 0; i < previous_styles.size(); ++i)
        if (std::string_view(previous_styles[i].name) == name) return i;
    if (previous_styles.size() == 1) return 0;
    return std::nullopt;
}

/// The walk over the item list that finds the changed items, resumable between frames.
class ChangeScan {
public:
    /// Starts a walk over `count` items from the first.
    void start(std::size_t count) {
        m_total = count;
        m_done = 0;
        m_running = count > 0;
    }
    /// Drops the walk (the font or its previous version went away).
    void stop() { m_running = false; }

    bool running() const { return m_running; }
    std::size_t done() const { return m_done; }
    std::size_t total() const { return m_total; }

    /// Visits items in order, `visit(k)` for each, until `budget` seconds of `clock` (any
    /// monotonic clock in seconds) have passed since the call began, or the list ends; at
    /// least one item per call, so that the walk always moves on. True once every item has
    /// been visited.
    template <class Clock, class Visit>
    bool run(double budget, Clock&& clock, Visit&& visit) {
        if (!m_running) return true;
        const double begin = clock();
        while (m_done < m_total) {
            visit(m_done);
            ++m_done;
            if (clock() - begin >= budget) break;
        }
        if (m_done >= m_total) m_running = false;
        return !m_running;
    }

private:
    std::size_t m_total = 0;
    std::size_t m_done = 0;
    bool m_running = false;
};

/// Whether the item differs from the previous version in some style of the font (hidden
/// styles included): it has an outline there that the previous version lacks, or the
/// outlines differ, strictly when both versions are of the same kind (sources, or
/// compiled fonts), coarsely otherwise. A missing current outline counts as empty against
/// a previous one; missing in both is no change.
bool item_changed(const LoadedFont& font, const LoadedFont& previous, std::string_view name);

/// Seconds of the change walk per frame, as for the join measurement.
inline constexpr double k_change_slice = 0.012;

}  // namespace control
