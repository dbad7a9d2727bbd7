#include "io/large_buffer.h"

#include "io/huge_page_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace core {

namespace {

constexpr std::size_t k_huge_page = std::size_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + k_huge_page - 1) / k_huge_page * k_huge_page; }

// Whether a block was mapped here or taken from the heap, told apart by the blocks
// mapped here and not yet given back (a handful at a time): whether the heap is on huge
// pages can change once, at start-up, between a block's allocation and its release.
struct MappedBlocks {
    std::mutex mutex;
    std::vector<void*> live;
};

MappedBlocks& mapped_blocks() {
    // Never destroyed: a buffer may still be given back while the program exits.
    static MappedBlocks* const mapped = new MappedBlocks;
    return *mapped;
}

void* map_block(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(-1) - 2 * k_huge_page) return nullptr;
    const std::size_t length = mapped_length(bytes);
    // Map one huge page more than needed, then cut the ends off so that the block
    // starts on a huge-page boundary: only whole aligned 2 MB ranges can be huge pages.
    const std::size_t padded = length + k_huge_page;
    void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + k_huge_page - 1) / k_huge_page * k_huge_page;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + padded - (aligned + length); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: where huge pages are turned off the block is ordinary memory.
    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

}  // namespace

void* allocate_large_block(std::size_t bytes) noexcept {
    // Once the heap itself is on huge pages a block is as well off there, and better:
    // freed, its pages (cleared and touched once) serve the next blocks, where a mapped
    // one's only serve another block of its size. A file parsed, then dropped while its
    // model is built, then costs the model no fresh huge pages.
    if (bytes < k_large_block_bytes || (heap_on_huge_pages() && bytes < k_huge_page_heap_block_limit))
        return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    void* block = map_block(bytes);
    if (!block) return nullptr;
    MappedBlocks& mapped = mapped_blocks();
    {
        const std::lock_guard lock(mapped.mutex);
        try {
            mapped.live.push_back(block);
            return block;
        } catch (...) {
        }
    }
    ::munmap(block, mapped_length(bytes));  // no room to note it: given back at once
    return nullptr;
}

void release_large_block(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    bool was_mapped = false;
    if (bytes >= k_large_block_bytes) {
        MappedBlocks& mapped = mapped_blocks();
        const std::lock_guard lock(mapped.mutex);
        if (const auto it = std::find(mapped.live.begin(), mapped.live.end(), block); it != mapped.live.end()) {
            mapped.live.erase(it);
            was_mapped = true;
        }
    }
    if (was_mapped) ::munmap(block, mapped_length(bytes));
    else ::operator delete(block);
}

}  // namespace core
