// Memory for big, short-lived buffers (a whole file's bytes, a parse tree), taken in huge pages.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

/// Blocks of this size or more are mapped on their own rather than taken from the heap.
inline constexpr std::size_t k_large_block_bytes = std::size_t{1} << 20;

/// A block of at least `bytes`, not filled. A large one is fresh from the system, 2 MB
/// aligned and marked for huge pages: the first touch of each 4 KB page of heap memory
/// is a fault of its own, and under a virtual machine's shadow page tables each costs
/// tens of microseconds (a 3 MB file read and parsed cold spent more in faults than in
/// reading). None when the system refuses the memory.
void* allocate_large_block(std::size_t bytes) noexcept;

/// Gives back a block from `allocate_large_block` of the same `bytes`.
void release_large_block(void* block, std::size_t bytes) noexcept;

/// A container allocator over those blocks. Elements are default-initialised, so a
/// byte vector resized before a read is not zero-filled first.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;

    LargeBufferAllocator() noexcept = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = allocate_large_block(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) noexcept { release_large_block(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept {
        return true;
    }
};

/// A whole file's bytes, or any other big byte buffer; resizing it leaves new bytes unset.
using ByteBuffer = std::vector<char, LargeBufferAllocator<char>>;

}  // namespace core
