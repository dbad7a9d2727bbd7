#include "io/large_buffer.h"

#include "io/huge_page_heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <vector>

namespace core {

namespace {

constexpr std::size_t k_huge_page = std::size_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + k_huge_page - 1) / k_huge_page * k_huge_page; }

// A few blocks given back are kept for the next request of the same mapped length:
// the same file opened again (a reload, a second window) then reuses pages already
// touched instead of fresh ones the system must clear and fault in once more.
constexpr std::size_t k_kept_bytes = std::size_t{32} << 20;
constexpr std::size_t k_kept_count = 4;

struct KeptBlock {
    void* block = nullptr;
    std::size_t length = 0;  // mapped
};

struct KeptBlocks {
    std::mutex mutex;
    std::vector<KeptBlock> blocks;  // the most recently given back last
    std::size_t bytes = 0;
};

KeptBlocks& kept_blocks() {
    // Never destroyed: a buffer may still be given back while the program exits.
    static KeptBlocks* const kept = [] {
        auto* k = new KeptBlocks;
        k->blocks.reserve(k_kept_count);  // never grows past it: keeping never allocates
        return k;
    }();
    return *kept;
}

void* take_kept_block(std::size_t length) {
    KeptBlocks& kept = kept_blocks();
    const std::lock_guard lock(kept.mutex);
    for (auto it = kept.blocks.rbegin(); it != kept.blocks.rend(); ++it) {
        if (it->length != length) continue;
        void* out = it->block;
        kept.bytes -= length;
        kept.blocks.erase(std::next(it).base());
        return out;
    }
    return nullptr;
}

// Keeps the block, letting the oldest kept ones go while more than the bound is kept.
void keep_block(void* block, std::size_t length) {
    if (length > k_kept_bytes) {
        ::munmap(block, length);
        return;
    }
    KeptBlocks& kept = kept_blocks();
    const std::lock_guard lock(kept.mutex);
    while (!kept.blocks.empty() && (kept.bytes + length > k_kept_bytes || kept.blocks.size() >= k_kept_count)) {
        ::munmap(kept.blocks.front().block, kept.blocks.front().length);
        kept.bytes -= kept.blocks.front().length;
        kept.blocks.erase(kept.blocks.begin());
    }
    kept.blocks.push_back({block, length});
    kept.bytes += length;
}

// Whether a block was mapped here or taken from the heap, told apart by the blocks
// mapped here and not yet given back (a handful at a time): whether the heap is on huge
// pages can change once, at start-up, between a block's allocation and its release.
struct MappedBlocks {
    std::mutex mutex;
    std::vector<void*> live;
};

MappedBlocks& mapped_blocks() {
    static MappedBlocks* const mapped = new MappedBlocks;  // never destroyed, as the kept blocks
    return *mapped;
}

void* map_block(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(-1) - 2 * k_huge_page) return nullptr;
    const std::size_t length = mapped_length(bytes);
    if (void* block = take_kept_block(length)) return block;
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
    keep_block(block, mapped_length(bytes));  // no room to note it: given back at once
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
    if (was_mapped) keep_block(block, mapped_length(bytes));
    else ::operator delete(block);
}

}  // namespace core
