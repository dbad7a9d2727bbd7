// A start-up step that lets the program's heap grow into transparent huge pages.
#pragma once

#include <cstddef>

namespace core {

/// Address space the heap is grown by at start-up and marked for huge pages. Nothing
/// of it is touched then, so it costs no memory until used; used, it is taken 2 MB at
/// a time instead of 4 KB.
inline constexpr std::size_t k_huge_page_heap_bytes = std::size_t{64} << 20;

/// Blocks under this size come from the heap once the step has run.
inline constexpr std::size_t k_huge_page_heap_block_limit = std::size_t{32} << 20;

/// What the heap looks like once `use_huge_pages_for_heap` has run.
struct HugePageHeap {
    /// The grown range marked for huge pages; empty when the heap could not be grown
    /// there (another allocator stands in for the C library's, the system refused the
    /// address space) or the system has no huge pages to offer (then it is plain memory).
    char* begin = nullptr;
    char* end = nullptr;
};

/// Grows the C library's heap by `k_huge_page_heap_bytes` of untouched address space,
/// marks it for transparent huge pages, and keeps the library from giving that range
/// back, so that the model a font is read into (millions of small blocks) costs a few
/// 2 MB faults instead of thousands of 4 KB ones: on a virtual machine each first touch
/// of a page is tens of microseconds, most of the first read of a big source.
///
/// Blocks under 32 MB then always come from the heap (the most the library's own
/// sliding threshold reaches), and up to 64 MB of freed memory at the heap's top stays
/// with the process rather than going back to the system (the most the library keeps
/// on its own once it has given back one such block). Results never change.
///
/// Call it first thing in `main`, before threads start; later calls only return the
/// first one's answer. It never fails: what it cannot do is left as it was.
HugePageHeap use_huge_pages_for_heap() noexcept;

/// True once `use_huge_pages_for_heap` has marked a range: blocks under
/// `k_huge_page_heap_block_limit` are then on huge pages wherever the heap puts them.
/// Never runs the step itself.
bool heap_on_huge_pages() noexcept;

}  // namespace core
