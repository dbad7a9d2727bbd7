#include "io/huge_page_heap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace core {

namespace {

std::atomic<bool> g_on_huge_pages{false};

#if defined(__GLIBC__)

constexpr std::size_t k_mmap_threshold = k_huge_page_heap_block_limit;
constexpr std::size_t k_kept_top = std::size_t{64} << 20;

constexpr std::size_t k_huge_page = std::size_t{2} << 20;
constexpr std::size_t k_library_top_pad = std::size_t{128} << 10;  // the library's own default

char* heap_end() { return static_cast<char*>(::sbrk(0)); }

char* round_up(char* p, std::size_t to) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((a + to - 1) / to * to);
}

// Never given back: the heap's start up to its first whole huge page.
void* volatile g_heap_lead = nullptr;  // volatile: a block never read would not be taken

HugePageHeap grow_heap() {
    // A fixed threshold (setting the top pad below stops the library from sliding its
    // own anyway): blocks under 32 MB from the heap, where the huge pages are.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(k_mmap_threshold));

    // A block just too big for the heap's free top makes the library grow the heap by
    // the block and the top pad. The block starts where the free top starts and ends
    // within bytes of the old end of the heap, so the library writes nothing past that
    // end: not one page of the new range is touched before it is marked. A page touched
    // there first would keep its whole 2 MB range out of huge pages.
    const std::size_t top = ::mallinfo2().keepcost;
    constexpr std::size_t k_min_chunk = 4 * sizeof(std::size_t);
    ::mallopt(M_TOP_PAD, static_cast<int>(k_huge_page_heap_bytes));
    char* const old_end = heap_end();
    // Volatile: a block that is only freed again would otherwise never be asked for.
    void* volatile block = std::malloc(top > k_min_chunk ? top - k_min_chunk + 1 : 1);
    std::free(block);
    char* const end = heap_end();  // the library may already give back the block's own size
    char* const begin = round_up(old_end, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    char* const first_huge = round_up(old_end, k_huge_page);
    if (end <= first_huge || end - first_huge < static_cast<std::ptrdiff_t>(k_huge_page)) {
        // Not the library's heap (a sanitiser's allocator), or no address space: as it was.
        ::mallopt(M_TOP_PAD, static_cast<int>(k_library_top_pad));
        return {};
    }

    // From now on the heap is never cut below the end of the marked range (the library
    // keeps the top pad when it gives back the free top): a later growth past it is plain
    // memory, and so would be a part given back and grown again. It also bounds what is
    // kept: a free top of more than the pad is given back down to it.
    ::mallopt(M_TOP_PAD, static_cast<int>(std::max<std::size_t>(::mallinfo2().arena, k_kept_top)));

    // Only advice: where huge pages are turned off the range stays ordinary memory.
    if (::madvise(begin, static_cast<std::size_t>(end - begin), MADV_HUGEPAGE) != 0) return {};

    // The 2 MB range the old end falls in holds pages already touched, so it can never
    // be one huge page: a block held for good from the free top's start to the first
    // whole huge page keeps every later block out of it. It is never touched (its
    // address space only), and the library's mark at its end lands on the first huge
    // page, now marked, which takes that page in: the 2 MB the program starts with.
    const std::size_t top_now = ::mallinfo2().keepcost;
    char* const top_start = end - top_now;
    if (top_start < first_huge) {
        const auto lead = static_cast<std::size_t>(first_huge - top_start);
        if (lead > 2 * sizeof(std::size_t)) g_heap_lead = std::malloc(lead - sizeof(std::size_t));
    }
    return {begin, end};
}

#else

HugePageHeap grow_heap() { return {}; }

#endif

}  // namespace

HugePageHeap use_huge_pages_for_heap() noexcept {
    static const HugePageHeap heap = [] {
        const HugePageHeap grown = grow_heap();
        g_on_huge_pages.store(grown.begin != grown.end, std::memory_order_release);
        return grown;
    }();
    return heap;
}

bool heap_on_huge_pages() noexcept { return g_on_huge_pages.load(std::memory_order_acquire); }

}  // namespace core
