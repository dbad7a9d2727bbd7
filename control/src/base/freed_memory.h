// Giving freed memory back to the system.
#pragma once

#include <malloc.h>

namespace control {

/// Gives what has been freed back to the system: glibc keeps what a thread frees in that
/// thread's arena, for its own later use. A sanitizer's allocator is its own, and glibc's
/// arenas are never set up under it (trimming them there crashes): nothing to give back.
inline void give_back_freed_memory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return;
#else
    malloc_trim(0);
#endif
#else
    malloc_trim(0);
#endif
}

}  // namespace control
