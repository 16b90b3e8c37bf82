#pragma once

#include "GrowingArray.h"
#include "MemoryBudget.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Memory for the items of stored lists, in blocks of two sizes, kept after use for the next fill.
//
// A list takes small blocks first, from operator new, so a list of a few rows takes little; its
// further blocks are large ones, mapped on their own, aligned to 2 MiB and advised for transparent
// huge pages where the kernel offers them: a first fill then faults in one huge page every 15,000
// rows or so instead of a 4 KiB page every 30.
//
// A block a list is done with (Clear) is kept here rather than given back: the next fill writes
// into memory that is already faulted in, and malloc cannot trim the heap under it between fills.
// When a list takes a large block and none is kept, the next one is made ahead, on a thread of the
// pool's own, and kept: there the kernel clears its pages while the fill writes the block before.
// Kept blocks count as room in the memory budget: a request that does not fit without them has
// them given back first. Once the program is idle again, the list view gives back what is kept
// beyond KeptReserveBytes.
class RowBlockPool final : public KeptMemory, public PageFaulter {
public:
    static constexpr size_t SmallBlockBytes = size_t(32) << 10;
    static constexpr size_t LargeBlockBytes = size_t(4) << 20;
    static constexpr uint64_t KeptReserveBytes = uint64_t(64) << 20;

    RowBlockPool();
    // Gives back what is kept; blocks still handed out belong to whoever took them.
    ~RowBlockPool();
    RowBlockPool(const RowBlockPool&) = delete;
    RowBlockPool& operator=(const RowBlockPool&) = delete;

    // A block of bytes (SmallBlockBytes or LargeBlockBytes), aligned for any object: a kept one of
    // that size when there is one, else a new one once budget.Require(bytes) has let it. Raises
    // EOutOfMemory when the budget or the system has no room. A large one taken when no other is
    // kept has the next made ahead, if the budget has room for it.
    void* Take(size_t bytes, MemoryBudget& budget);
    // Begins making a large block ahead, as Take does, unless one is kept or being made: for a list
    // whose next block is its first large one.
    void MakeLargeAhead(MemoryBudget& budget) noexcept;
    // A growing room's new pages (a stored list's position list) are faulted in on the pool's
    // thread, as a large block made ahead is.
    void FaultInAhead(void* at, size_t bytes) noexcept override;
    void FinishFaultIn() noexcept override;
    // Keeps a block from Take for a later Take of its size.
    void Keep(void* block, size_t bytes) noexcept;
    // Gives a block from Take back to the system at once.
    void Free(void* block, size_t bytes) noexcept;
    // Gives kept blocks back to the system until no more than keepBytes are kept.
    void ReleaseKept(uint64_t keepBytes) noexcept;

    // With the block being made ahead, if any.
    uint64_t KeptBytes() const noexcept override { return m_keptBytes; }
    void GiveBackKept() noexcept override { ReleaseKept(0); }
    // The blocks handed out by Take and neither kept nor freed since.
    uint64_t InUseBytes() const noexcept { return m_inUseBytes; }
    // Large blocks mapped now, kept or in use: memory that malloc's own figures do not show.
    uint64_t MappedBytes() const noexcept { return m_mappedBytes; }

private:
    // A kept block's first bytes link it to the next kept block of its size.
    struct KeptBlock {
        KeptBlock* next;
    };

    class AheadWorker;

    KeptBlock*& keptOfSize(size_t bytes) noexcept { return bytes == LargeBlockBytes ? m_keptLarge : m_keptSmall; }
    void keep(void* block, size_t bytes) noexcept;
    // Whether the thread of the work ahead is there, made now if need be.
    bool hasAheadWorker() noexcept;
    void giveBack(void* block, size_t bytes) noexcept;
    // Waits for the block being made ahead, if any, and keeps it.
    void collectAhead() noexcept;

    KeptBlock* m_keptSmall = nullptr;
    KeptBlock* m_keptLarge = nullptr;
    uint64_t m_keptBytes = 0;
    uint64_t m_inUseBytes = 0;
    uint64_t m_mappedBytes = 0;
    std::unique_ptr<AheadWorker> m_aheadWorker; // made with the first work ahead
    bool m_makingAhead = false;
};

// The one pool of the process's stored lists, linked to StoredRowsBudget.
RowBlockPool& StoredRowBlocks();

// The one budget of the process's stored rows, with the blocks its lists keep (StoredRowBlocks)
// counted as room.
MemoryBudget& StoredRowsBudget();
