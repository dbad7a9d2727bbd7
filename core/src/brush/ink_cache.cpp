#include "brush/ink_cache.h"

#include "brush/siphash.h"

namespace core {

namespace {

/// A node as it shapes ink: x, y, w (−1 when absent), cap (−1000 when absent), kind.
void write_node(SipHasher13& h, const Node& n) {
    h.write_f64(n.x);
    h.write_f64(n.y);
    h.write_f64(n.w.value_or(-1.0));
    h.write_f64(n.cap.value_or(-1000.0));
    h.write_u8(static_cast<std::uint8_t>(n.kind));
}

}  // namespace

std::optional<std::vector<Contour>> InkCache::lookup(std::uint64_t key) const {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return std::nullopt;
    return it->second;
}

void InkCache::insert(std::uint64_t key, const std::vector<Contour>& contours) {
    // Emptied whole rather than evicted one by one: with kMaxEntries 512, the insert that finds
    // 513 entries clears them first, so the map never holds more than 513.
    if (m_entries.size() > kMaxEntries) m_entries.clear();
    m_entries.insert_or_assign(key, contours);
}

InkCache& thread_ink_cache() {
    thread_local InkCache cache;
    return cache;
}

std::uint64_t merged_ink_key(const std::vector<std::uint64_t>& stroke_keys, const std::vector<Contour>& closed,
                             double melt_radius) {
    SipHasher13 h;
    h.write_u8(0xFE);
    h.write_f64(melt_radius);
    // The stroke count comes before the keys, so the same bytes cannot be read as fewer strokes
    // followed by more closed contours.
    h.write_f64(static_cast<double>(stroke_keys.size()));
    for (std::uint64_t k : stroke_keys) h.write(&k, sizeof k);
    for (const Contour& c : closed) {
        h.write_u8(c.closed ? 1 : 0);
        h.write_f64(static_cast<double>(c.nodes.size()));
        for (const Node& n : c.nodes) {
            write_node(h, n);
            // Closed contours also hash their smooth and star flags, which stroke_key leaves out.
            h.write_u8(static_cast<std::uint8_t>((n.smooth ? 1 : 0) | (n.star ? 2 : 0)));
        }
    }
    return h.finish();
}

std::optional<std::vector<Contour>> ink_cache_lookup(std::uint64_t key) { return thread_ink_cache().lookup(key); }

void ink_cache_insert(std::uint64_t key, const std::vector<Contour>& contours) {
    thread_ink_cache().insert(key, contours);
}

std::uint64_t stroke_key(const Brush& brush, const Contour& stroke, bool quality) {
    SipHasher13 h;
    h.write(brush.name);
    h.write_u8(0xFF);
    h.write_u8(brush.nib == Nib::Round ? 1 : 0);
    for (double v : {brush.min, brush.max, brush.gamma, brush.taper, brush.angle, brush.edge}) h.write_f64(v);
    h.write_u8(stroke.closed ? 1 : 0);
    for (const Node& n : stroke.nodes) write_node(h, n);
    // Flipping the lowest bit keeps a stroke's display and export traces under different keys in
    // the same cache.
    return h.finish() ^ (quality ? 1u : 0u);
}

}  // namespace core
