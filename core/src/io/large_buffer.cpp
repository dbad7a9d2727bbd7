#include "io/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace core {

namespace {

constexpr std::size_t k_huge_page = std::size_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + k_huge_page - 1) / k_huge_page * k_huge_page; }

}  // namespace

void* allocate_large_block(std::size_t bytes) noexcept {
    if (bytes < k_large_block_bytes) return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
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

void release_large_block(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < k_large_block_bytes) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, mapped_length(bytes));
}

}  // namespace core
