#include "GrowingArray.h"

#include "HugePages.h"

#include <cstring>
#include <new>

namespace {

// Growing rooms are mapped from this size on, in whole huge pages. Below a huge page, so that a
// position list growing to a million entries is copied only while small, and its pages come a huge
// one at a time instead of 4 KiB at a time from the chunks malloc maps for it.
constexpr size_t kMapRoomFromBytes = size_t(256) << 10;

// Growing rooms run on the UI thread only, as the lists that hold them do.
size_t gMappedRoomBytes = 0;

} // namespace

void* growing_room::allocate(size_t bytes)
{
    if (bytes < kMapRoomFromBytes)
        return ::operator new(bytes);
    const size_t mapped = huge_pages::RoundUp(bytes);
    void* data = huge_pages::Map(mapped);
    if (!data)
        throw std::bad_alloc();
    gMappedRoomBytes += mapped;
    return data;
}

void* growing_room::grow(void* data, size_t usedBytes, size_t oldBytes, size_t newBytes, PageFaulter* faulter)
{
    if (!data || oldBytes < kMapRoomFromBytes || newBytes < kMapRoomFromBytes) {
        void* grown = allocate(newBytes);
        if (usedBytes > 0)
            std::memcpy(grown, data, usedBytes);
        release(data, oldBytes, faulter);
        return grown;
    }
    const size_t oldMapped = huge_pages::RoundUp(oldBytes);
    const size_t newMapped = huge_pages::RoundUp(newBytes);
    if (newMapped == oldMapped)
        return data;
    if (faulter)
        faulter->FinishFaultIn();
    void* grown = huge_pages::Remap(data, oldMapped, newMapped);
    if (!grown)
        throw std::bad_alloc();
    gMappedRoomBytes += newMapped - oldMapped;
    // The new pages, before the list reaches them.
    if (faulter)
        faulter->FaultInAhead(static_cast<char*>(grown) + oldMapped, newMapped - oldMapped);
    return grown;
}

void growing_room::release(void* data, size_t bytes, PageFaulter* faulter) noexcept
{
    if (!data)
        return;
    if (bytes < kMapRoomFromBytes) {
        ::operator delete(data);
    } else {
        if (faulter)
            faulter->FinishFaultIn();
        const size_t mapped = huge_pages::RoundUp(bytes);
        huge_pages::Unmap(data, mapped);
        gMappedRoomBytes -= mapped;
    }
}

size_t growing_room::mappedBytes() noexcept
{
    return gMappedRoomBytes;
}
