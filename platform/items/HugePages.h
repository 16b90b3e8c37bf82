#pragma once

#include <cstddef>

// Memory mapped on its own, aligned to a 2 MiB boundary and advised for transparent huge pages
// where the kernel offers them (elsewhere it is of 4 KiB pages): the stored rows' large blocks and
// the growing rooms of position lists. Under AddressSanitizer the leak checker scans it for the
// pointers it holds, which it would not see by itself.
namespace huge_pages {

constexpr size_t PageBytes = size_t(2) << 20;

// bytes rounded up to whole huge pages.
constexpr size_t RoundUp(size_t bytes) noexcept
{
    return (bytes + PageBytes - 1) & ~(PageBytes - 1);
}

// bytes of new memory, zeroed; nullptr when the system has no room.
void* Map(size_t bytes) noexcept;
// The mapping at of oldBytes made newBytes long, in place or moved by the kernel without a copy;
// nullptr, with the old one kept, when the system has no room. Both are multiples of PageBytes.
void* Remap(void* at, size_t oldBytes, size_t newBytes) noexcept;
void Unmap(void* at, size_t bytes) noexcept;
// Faults the pages of [at, at + bytes) in as a write would, keeping what they hold; false where the
// kernel cannot (before Linux 5.14).
bool FaultIn(void* at, size_t bytes) noexcept;

} // namespace huge_pages
