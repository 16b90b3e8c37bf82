#include "BenchSupport.h"

#include "EventLoop.h"
#include "FormListView.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "GrowingArray.h"
#include "RowBlocks.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include <vector>

namespace {

std::vector<std::function<void()>>& atEnd()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void AtBenchmarksEnd(std::function<void()> release)
{
    atEnd().push_back(std::move(release));
}

void RunAtBenchmarksEnd()
{
    auto releases = std::move(atEnd());
    atEnd().clear();
    for (auto& release : releases)
        release();
}

int ListRowHeightPx()
{
    static const int rowHeightPx = makeShownFormListView(true)->Control()->rowHeightPx();
    return rowHeightPx;
}

size_t HeapBytesInUse()
{
    // The stored lists' large blocks and large position lists are mapped past malloc; blocks kept
    // for reuse hold no row.
    const struct mallinfo2 info = mallinfo2();
    const RowBlockPool& rowBlocks = StoredRowBlocks();
    return info.uordblks + info.hblkhd + rowBlocks.MappedBytes() + growing_room::mappedBytes() -
           rowBlocks.KeptBytes();
}

size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long sizePages = 0, residentPages = 0;
    const bool read = statm && std::fscanf(statm, "%lu %lu", &sizePages, &residentPages) == 2;
    if (statm)
        std::fclose(statm);
    return read ? residentPages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

FreshMapping::FreshMapping(size_t bytes)
{
    constexpr size_t hugePage = size_t(2) << 20;
    m_mappedBytes = bytes + hugePage;
    void* mapped = mmap(nullptr, m_mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    m_mapped = mapped;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    m_memory = reinterpret_cast<void*>((start + hugePage - 1) & ~(uintptr_t(hugePage) - 1));
    madvise(m_memory, bytes, MADV_HUGEPAGE);
}

FreshMapping::~FreshMapping()
{
    if (m_mapped)
        munmap(m_mapped, m_mappedBytes);
}

void PaintClock::runPendingPaints()
{
    const auto start = std::chrono::steady_clock::now();
    ::runPendingPaints();
    m_total += std::chrono::steady_clock::now() - start;
}
