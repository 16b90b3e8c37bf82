#include "HugePages.h"

#include "AddressSanitizer.h"

#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

void* huge_pages::Map(size_t bytes) noexcept
{
    // Mapped a huge page larger and cut to a 2 MiB boundary, so every huge page of it can be one.
    void* mapped = mmap(nullptr, bytes + PageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + PageBytes - 1) & ~(uintptr_t(PageBytes) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = PageBytes - (aligned - start); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Refused (EINVAL) where the kernel has no transparent huge pages.
    madvise(block, bytes, MADV_HUGEPAGE);
#ifdef LVBENCH_ASAN
    __lsan_register_root_region(block, bytes);
#endif
    return block;
}

void* huge_pages::Remap(void* at, size_t oldBytes, size_t newBytes) noexcept
{
    // The kernel moves the pages, if it must move at all: nothing is copied or faulted in again.
    void* moved = mremap(at, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        return nullptr;
#ifdef LVBENCH_ASAN
    __lsan_unregister_root_region(at, oldBytes);
    __lsan_register_root_region(moved, newBytes);
#endif
    madvise(moved, newBytes, MADV_HUGEPAGE);
    return moved;
}

void huge_pages::Unmap(void* at, size_t bytes) noexcept
{
#ifdef LVBENCH_ASAN
    __lsan_unregister_root_region(at, bytes);
#endif
    munmap(at, bytes);
}

bool huge_pages::FaultIn(void* at, size_t bytes) noexcept
{
    return madvise(at, bytes, MADV_POPULATE_WRITE) == 0;
}
