// The heap grown into huge pages at start-up: marked and untouched, small blocks on its
// huge pages, never cut below the marked range, and a big free top still given back.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/huge_page_heap.h"

namespace core {
namespace {

constexpr std::uintptr_t k_huge = std::uintptr_t{2} << 20;
constexpr std::size_t k_mb = std::size_t{1} << 20;

/// What the system says of the memory mappings over [from, to): resident and
/// huge-page kilobytes summed, and whether every one of them is marked for huge pages.
struct Mappings {
    bool covered = false;  ///< every byte of the range is mapped
    bool marked = false;   ///< every mapping over it carries the huge-page advice
    std::size_t rss_kb = 0;
    std::size_t huge_kb = 0;
};

Mappings mappings_over(const char* from, const char* to) {
    const auto lo = reinterpret_cast<std::uintptr_t>(from);
    const auto hi = reinterpret_cast<std::uintptr_t>(to);
    Mappings out;
    out.marked = true;
    std::uintptr_t next = lo;  // the first byte not yet seen mapped
    bool inside = false;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start < hi && end > lo;
            if (inside) {
                if (start > next) return out;  // a hole
                next = std::max(next, end);
            }
            continue;
        }
        if (!inside) continue;
        std::istringstream field(line);
        std::string name;
        field >> name;
        std::size_t kb = 0;
        if (name == "Rss:" && field >> kb) out.rss_kb += kb;
        else if (name == "AnonHugePages:" && field >> kb) out.huge_kb += kb;
        else if (name == "VmFlags:") out.marked = out.marked && (" " + line + " ").find(" hg ") != std::string::npos;
    }
    out.covered = next >= hi;
    return out;
}

// Where the step can do nothing: another C library, a sanitiser's allocator in place of
// the C library's, or a kernel without transparent huge pages.
bool heap_can_be_marked() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    std::error_code ec;
    return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled", ec);
}

bool huge_pages_on() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return !text.empty() && text.find("[never]") == std::string::npos;
}

char* heap_end() { return static_cast<char*>(::sbrk(0)); }

TEST(HugePageHeap, GrowsUntouchedMarkedAndKeepsSmallBlocksOnHugePages) {
    const HugePageHeap heap = use_huge_pages_for_heap();
    if (!heap_can_be_marked()) {
        EXPECT_EQ(heap.begin, heap.end);  // left as it was
        return;
    }
    ASSERT_NE(heap.begin, nullptr);
    EXPECT_EQ(use_huge_pages_for_heap().begin, heap.begin);  // once
    EXPECT_GE(static_cast<std::size_t>(heap.end - heap.begin), k_huge_page_heap_bytes - 2 * k_huge);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(heap.begin) % static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), 0u);
    EXPECT_GE(heap_end(), heap.end);

    const Mappings at_start = mappings_over(heap.begin, heap.end);
    EXPECT_TRUE(at_start.covered);
    EXPECT_TRUE(at_start.marked);
    // Nothing touched but the first huge page the next blocks start on.
    EXPECT_LE(at_start.rss_kb, 2048u);

    // A block bigger than anything the heap held before starts past the 2 MB range
    // the old end fell in, whose pages were touched in 4 KB ones.
    void* const first = std::malloc(256 << 10);
    const auto first_at = reinterpret_cast<std::uintptr_t>(first);
    const auto first_huge = (reinterpret_cast<std::uintptr_t>(heap.begin) + k_huge - 1) / k_huge * k_huge;
    EXPECT_GE(first_at, first_huge);
    EXPECT_LT(first_at, first_huge + k_huge);
    std::free(first);

    // A model's worth of small blocks, each touched.
    std::vector<void*> blocks;
    blocks.reserve(400'000);
    for (int i = 0; i < 400'000; ++i) {
        auto* b = static_cast<char*>(std::malloc(40));
        b[0] = static_cast<char>(i);
        blocks.push_back(b);
    }
    const Mappings used = mappings_over(heap.begin, heap.end);
    EXPECT_TRUE(used.marked);
    // Every 2 MB range the blocks filled is one huge page: no page of the range was
    // touched before it was marked (a memory-starved system may still fall back to
    // small pages for a range or two; this one has never been seen to).
    if (huge_pages_on()) {
        EXPECT_GE(used.huge_kb, 16u * 1024);
        EXPECT_LE(used.rss_kb - used.huge_kb, 1024u) << "rss " << used.rss_kb << " kB";
    }
    for (void* b : blocks) std::free(b);
    blocks.clear();

    // Freed, the heap is not cut below the marked range, so the next font's blocks
    // land on huge pages again.
    EXPECT_GE(heap_end(), heap.end);
    const Mappings after_free = mappings_over(heap.begin, heap.end);
    EXPECT_TRUE(after_free.covered);
    EXPECT_TRUE(after_free.marked);

    // Grown far past the range and freed, the heap gives its free top back down to the
    // kept 64 MB: what stays with the process is bounded.
    for (int i = 0; i < 160; ++i) {
        auto* b = static_cast<char*>(std::malloc(k_mb));
        b[0] = 1;
        blocks.push_back(b);
    }
    EXPECT_GT(heap_end(), heap.end + 64 * k_mb);  // blocks of 1 MB come from the heap
    for (void* b : blocks) std::free(b);
    EXPECT_GE(heap_end(), heap.end);
    const std::size_t kept = ::mallinfo2().keepcost;
    EXPECT_GE(kept, 60 * k_mb);
    EXPECT_LE(kept, k_huge_page_heap_bytes + 4 * k_mb);
}

}  // namespace
}  // namespace core
