// The per-thread cache of traced strokes, keyed by a hash of everything that shapes a stroke.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/brush.h"
#include "model/glyph.h"

namespace core {

/// The traced outlines of strokes by stroke key. Emptied whole when an insert
/// finds it holding more than `kMaxEntries`, so it never holds more than one
/// entry beyond that.
class InkCache {
public:
    static constexpr std::size_t kMaxEntries = 512;

    std::optional<std::vector<Contour>> lookup(std::uint64_t key) const;
    void insert(std::uint64_t key, const std::vector<Contour>& contours);
    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    std::unordered_map<std::uint64_t, std::vector<Contour>> m_entries;
};

/// This thread's cache: created empty on first use, gone with the thread.
InkCache& thread_ink_cache();

/// The key under which the same cache keeps an inked layer's contours (its traced
/// strokes merged with its closed contours, then melted): SipHash-1-3 (keys zero)
/// of a byte 0xFE (which never starts a stroke key's input: that starts with a
/// brush name, UTF-8 text, or its end mark 0xFF), the melt radius (0 when the layer does not melt), the stroke keys in order and
/// each closed contour (its nodes as in `stroke_key`, smooth and star flags too).
std::uint64_t merged_ink_key(const std::vector<std::uint64_t>& stroke_keys, const std::vector<Contour>& closed,
                             double melt_radius);

std::optional<std::vector<Contour>> ink_cache_lookup(std::uint64_t key);
void ink_cache_insert(std::uint64_t key, const std::vector<Contour>& contours);

/// SipHash-1-3 (keys zero) of the brush's name (then 0xFF), a byte 1 for a
/// round nib or 0 for a broad one, min, max, gamma, taper, angle and edge, the
/// contour's closed flag, and for each node x, y, w (−1 when absent), cap
/// (−1000 when absent) and its kind; exclusive-or 1 with `quality`.
/// `smoothing` and `melt` do not take part: they do not shape one stroke.
std::uint64_t stroke_key(const Brush& brush, const Contour& stroke, bool quality);

}  // namespace core
