// Reading a long list on several threads: parts of its text are read at once, each
// as the one reader of the whole text would read it there.
//
// The parts start where an element most likely starts (after a comma, the line
// break and the indentation that come before the first element, and the first
// element's first byte). The list itself is read as any list is; at an element
// that starts where a part does, the part's elements, read meanwhile by another
// reader made at the same point, are taken and the reading jumps past them. A part
// is read up to the first element at or past the next part's start, or to the
// list's end, a fault or an element that fails: an element it did not read whole
// is read again in order, so every failure, its message and its position are the
// same as read alone, and so is every value. A start that is no element's start
// (a hand-made file's odd indentation) is never reached and its part is not used.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "json/record_reader.h"

namespace core::json {

namespace detail {

/// A list is shared out once this much of it has been read in order: shorter
/// ones are read faster by one thread.
constexpr std::size_t kListPartBytes = std::size_t{1} << 18;

/// Where the parts of a list whose first element starts at `first` in `text`
/// start, from `from` on (the start of an element read in order): increasing
/// positions where an element most likely starts (see above). Empty when what
/// is left is too short to share out, when the first element does not begin a
/// line, or when no second thread may run.
std::vector<std::size_t> list_part_starts(std::string_view text, std::size_t first, std::size_t from);

/// The threads that read the parts; the list's own reader reads the elements
/// before the first part, then takes the parts as they are read.
unsigned list_part_threads();

template <class T>
class ListParts {
public:
    ListParts(const Reader& r, std::vector<std::size_t> starts)
        : m_text(r.text()), m_depth(r.resume_point().depth_budget), m_count(starts.size()),
          m_parts(new Part[starts.size()]) {
        for (std::size_t k = 0; k < m_count; ++k) m_parts[k].start = starts[k];
        const unsigned threads = std::min<unsigned>(list_part_threads(), static_cast<unsigned>(m_count));
        try {
            for (unsigned t = 0; t < threads; ++t) m_threads.emplace_back([this] { work(); });
        } catch (...) {
            // Fewer threads, or none: the list's own reader then reads every element.
        }
    }
    ListParts(const ListParts&) = delete;
    ListParts& operator=(const ListParts&) = delete;
    ~ListParts() {
        m_stop.store(true, std::memory_order_relaxed);
        for (std::thread& t : m_threads) t.join();
    }

    /// At an element starting at `r`'s position: when a part starts there and its
    /// reading read an element, appends its elements to `out`, moves `r` past them
    /// and returns true. False when the element is to be read here.
    bool take(Reader& r, std::vector<T>& out) {
        const std::size_t at = r.position();
        while (m_next < m_count && m_parts[m_next].start < at) ++m_next;
        if (m_next == m_count || m_parts[m_next].start != at || m_threads.empty()) return false;
        Part& part = m_parts[m_next++];
        while (!part.read.load(std::memory_order_acquire)) part.read.wait(false);
        if (part.items.empty()) return false;
        for (T& item : part.items) out.push_back(std::move(item));
        r.skip_to(part.end);
        return true;
    }

private:
    struct Part {
        std::size_t start = 0;
        std::vector<T> items;
        std::size_t end = 0;  ///< just past the last element read
        std::atomic<bool> read{false};
    };

    // The parts are read in order, each by the first thread free.
    void work() {
        for (std::size_t k; (k = m_claim.fetch_add(1, std::memory_order_relaxed)) < m_count;) {
            Part& part = m_parts[k];
            try {
                read_part(part, k + 1 < m_count ? m_parts[k + 1].start : m_text.size());
            } catch (...) {
                part.items.clear();  // read again in order, where the failure shows as it would
            }
            part.read.store(true, std::memory_order_release);
            part.read.notify_all();
        }
    }

    void read_part(Part& part, std::size_t next_start) const {
        Reader r(m_text, Reader::Resume{part.start, m_depth});
        // Once the list is read, parts past its end are dropped unread.
        while (!m_stop.load(std::memory_order_relaxed)) {
            if (!read_value(r, part.items.emplace_back())) {
                part.items.pop_back();
                return;
            }
            part.end = r.position();
            Reader::Seq seq = r.elements_after();
            bool has = false;
            if (!seq.next(has) || !has || r.position() >= next_start) return;
        }
    }

    std::string_view m_text;
    int m_depth;
    std::size_t m_count;
    std::unique_ptr<Part[]> m_parts;
    std::size_t m_next = 0;  ///< the first part the list's reader has not passed
    std::atomic<std::size_t> m_claim{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;  // last: joined before the parts go
};

}  // namespace detail

/// A list read as `read_value` reads a `std::vector<T>`, with the same values and
/// the same failures, its parts read on several threads when it is long.
template <class T>
bool read_long_list(Reader& r, std::vector<T>& out) {
    out.clear();
    std::unique_ptr<detail::ListParts<T>> parts;
    std::size_t first = 0;
    bool planned = false;
    return r.read_seq(Expected{"a sequence"}, [&](Reader::Seq& seq) {
        for (;;) {
            bool has = false;
            if (!seq.next(has)) return false;
            if (!has) return true;
            if (out.empty()) first = r.position();
            // The list is shared out once it is known to be long.
            if (!planned && r.position() - first >= detail::kListPartBytes) {
                planned = true;
                std::vector<std::size_t> starts = detail::list_part_starts(r.text(), first, r.position());
                if (!starts.empty()) parts = std::make_unique<detail::ListParts<T>>(r, std::move(starts));
            }
            if (parts && parts->take(r, out)) continue;
            if (!read_value(r, out.emplace_back())) return false;
        }
    });
}

}  // namespace core::json
