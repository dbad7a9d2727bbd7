// The heap grown into huge pages at start-up: marked and untouched, small blocks on its
// huge pages, never cut below the marked range, a big free top still given back, and the
// big buffers taken from it.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/huge_page_heap.h"
#include "io/large_buffer.h"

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

// Whether an address or thread sanitiser's allocator stands in place of the C library's:
// the heap the step grows and marks is then not where blocks come from.
constexpr bool sanitiser_allocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

constexpr const char* k_sanitiser_skip =
    "a sanitiser's allocator replaces the C library's heap: only checked that the step leaves it as it was";

// Where the step can do nothing: another C library, a sanitiser's allocator in place of
// the C library's, or a kernel without transparent huge pages.
bool heap_can_be_marked() {
#if !defined(__GLIBC__)
    return false;
#endif
    if (sanitiser_allocator()) return false;
    std::error_code ec;
    return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled", ec);
}

bool huge_pages_on() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return !text.empty() && text.find("[never]") == std::string::npos;
}

char* heap_end() { return static_cast<char*>(::sbrk(0)); }

/// How many times the kernel, asked for a huge page at a fault, had none to give and gave
/// small pages instead (its count since boot; 0 where it keeps none).
std::size_t huge_page_fallbacks() {
    std::ifstream vmstat("/proc/vmstat");
    std::string name;
    std::size_t count = 0;
    while (vmstat >> name >> count)
        if (name == "thp_fault_fallback") return count;
    return 0;
}

// Ends a checking child process: the faults seen on the error output, and success
// only when there were none.
[[noreturn]] void exit_naming(const std::string& faults) {
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(faults.empty() ? 0 : 1);
}

// What the step must have done, checked in a process where it ran first thing, as the
// application runs it; every fault seen is named on the error output.
[[noreturn]] void check_heap_step() {
    std::string faults;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) faults.append(what).append("\n");
    };
    const HugePageHeap heap = use_huge_pages_for_heap();
    if (!heap_can_be_marked()) {
        expect(heap.begin == heap.end, "left as it was where it can do nothing");
    } else {
        expect(heap.begin != nullptr, "the heap grown and marked");
        expect(use_huge_pages_for_heap().begin == heap.begin, "a second call gives the first one's answer");
        expect(static_cast<std::size_t>(heap.end - heap.begin) >= k_huge_page_heap_bytes - 2 * k_huge,
               "the range as large as promised");
        expect(reinterpret_cast<std::uintptr_t>(heap.begin) % static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)) == 0,
               "the range page-aligned");
        expect(heap_end() >= heap.end, "the range inside the heap");

        const Mappings at_start = mappings_over(heap.begin, heap.end);
        expect(at_start.covered, "the range mapped");
        expect(at_start.marked, "the range marked for huge pages");
        // Nothing touched but the first huge page the next blocks start on.
        expect(at_start.rss_kb <= 2048, "at most 2 MB resident at start");

        // A block bigger than anything the heap held before starts past the 2 MB range
        // the old end fell in, whose pages were touched in 4 KB ones.
        void* const first = std::malloc(256 << 10);
        const auto first_at = reinterpret_cast<std::uintptr_t>(first);
        const auto first_huge = (reinterpret_cast<std::uintptr_t>(heap.begin) + k_huge - 1) / k_huge * k_huge;
        expect(first_at >= first_huge && first_at < first_huge + k_huge, "the next block on the first huge page");
        std::free(first);

        // A model's worth of small blocks, each touched.
        std::vector<void*> blocks;
        blocks.reserve(400'000);
        const std::size_t fallbacks_before = huge_page_fallbacks();
        for (int i = 0; i < 400'000; ++i) {
            auto* b = static_cast<char*>(std::malloc(40));
            b[0] = static_cast<char>(i);
            blocks.push_back(b);
        }
        const Mappings used = mappings_over(heap.begin, heap.end);
        expect(used.marked, "the range still marked once used");
        // Every 2 MB range the blocks filled is one huge page: no page of the range was
        // touched before it was marked. A system short of free huge pages (memory
        // fragmented under load) gives small ones at such a fault, and counts it: that is
        // the kernel's answer, not a range touched too early, whose faults it never counts.
        if (huge_pages_on() && huge_page_fallbacks() == fallbacks_before) {
            expect(used.huge_kb >= 16 * 1024, "the blocks on huge pages");
            expect(used.rss_kb - used.huge_kb <= 1024, "no 2 MB range of the blocks in small pages");
        }
        for (void* b : blocks) std::free(b);
        blocks.clear();

        // Freed, the heap is not cut below the marked range, so the next font's blocks
        // land on huge pages again.
        expect(heap_end() >= heap.end, "the heap not cut below the range once freed");
        const Mappings after_free = mappings_over(heap.begin, heap.end);
        expect(after_free.covered && after_free.marked, "the range mapped and marked once freed");

        // Grown far past the range and freed, the heap gives its free top back down to
        // the kept 64 MB: what stays with the process is bounded.
        for (int i = 0; i < 160; ++i) {
            auto* b = static_cast<char*>(std::malloc(k_mb));
            b[0] = 1;
            blocks.push_back(b);
        }
        expect(heap_end() > heap.end + 64 * k_mb, "blocks of 1 MB from the heap");
        for (void* b : blocks) std::free(b);
        expect(heap_end() >= heap.end, "the heap not cut below the range after growing past it");
        const std::size_t kept = ::mallinfo2().keepcost;
        expect(kept >= 60 * k_mb && kept <= k_huge_page_heap_bytes + 4 * k_mb, "64 MB of free top kept, no more");
    }
    exit_naming(faults);
}

TEST(HugePageHeap, GrowsUntouchedMarkedAndKeepsSmallBlocksOnHugePages) {
    // In a process of its own, started afresh, where the step is the first thing done:
    // the other tests of this one have long used the heap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_heap_step(), ::testing::ExitedWithCode(0), "");
    if (sanitiser_allocator()) GTEST_SKIP() << k_sanitiser_skip;
}

// Big buffers (a file's bytes, its parse tree) come from the heap once it is on huge
// pages, so that the model built after them reuses their pages; one mapped on its own
// before the step is still given back as such after it.
[[noreturn]] void check_large_blocks_across_step() {
    std::string faults;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) faults.append(what).append("\n");
    };
    constexpr std::size_t size = 3 * k_mb;
    void* const before = allocate_large_block(size);
    expect(before && reinterpret_cast<std::uintptr_t>(before) % k_huge == 0, "a block mapped on its own before the step");
    const HugePageHeap heap = use_huge_pages_for_heap();
    void* const after = allocate_large_block(size);
    expect(after != nullptr, "a block after the step");
    if (heap_can_be_marked()) {
        expect(heap_on_huge_pages(), "the heap said to be on huge pages");
        expect(static_cast<char*>(after) >= heap.begin && static_cast<char*>(after) + size <= heap_end(),
               "a block after the step from the heap");
    } else {
        expect(!heap_on_huge_pages(), "the heap not said to be on huge pages where it cannot be");
    }
    std::memset(before, 1, size);
    std::memset(after, 2, size);
    release_large_block(before, size);  // a mapped block handed to the heap would abort here
    release_large_block(after, size);
    void* const again = allocate_large_block(size);
    if (heap_can_be_marked()) expect(again == after, "the freed block's pages serve the next one");
    release_large_block(again, size);
    exit_naming(faults);
}

TEST(HugePageHeap, LargeBlocksComeFromTheHeapOnceItIsOnHugePages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_large_blocks_across_step(), ::testing::ExitedWithCode(0), "");
    if (sanitiser_allocator()) GTEST_SKIP() << k_sanitiser_skip;
}

}  // namespace
}  // namespace core
