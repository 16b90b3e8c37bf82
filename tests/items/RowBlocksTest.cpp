// The blocks of stored rows: kept after use and taken again first, counted as room by the budget,
// given back when a request needs them and beyond the reserve.
#include "Exception.h"
#include "GrowingArray.h"
#include "MemoryBudget.h"
#include "RowBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr size_t Small = RowBlockPool::SmallBlockBytes;
constexpr size_t Large = RowBlockPool::LargeBlockBytes;

// A process under an address-space limit of 448 MiB whose only memory is the pool's blocks: the
// budget leaves 448 MiB less its reserve of 128 MiB, 320 MiB, for them.
struct LimitedProcess {
    static constexpr uint64_t limitBytes = 448 * MiB;
    static constexpr uint64_t roomBytes = limitBytes - MemoryReserveBytes(MemoryLimitKind::Process);
    static_assert(roomBytes == 320 * MiB);

    RowBlockPool pool;
    MemoryBudget budget{[this] {
                            MemoryFigures figures;
                            figures.addressSpace = MemoryLimit{limitBytes, pool.InUseBytes() + pool.KeptBytes()};
                            return figures;
                        },
                        [] { return int64_t(0); }};
    std::vector<std::pair<void*, size_t>> taken;

    LimitedProcess() { budget.SetKeptMemory(&pool); }
    ~LimitedProcess() { keepAll(); }

    void* take(size_t bytes)
    {
        void* block = pool.Take(bytes, budget);
        // Written whole, as a fill does: the block is really there.
        std::memset(block, 0x5a, bytes);
        taken.emplace_back(block, bytes);
        return block;
    }
    void keepAll()
    {
        for (auto [block, bytes] : taken)
            pool.Keep(block, bytes);
        taken.clear();
    }
};

TEST(RowBlockPool, ALargerFillAfterAClearTakesTheKeptBlocksFirstAndTheBudgetCountsThemAsRoom)
{
    LimitedProcess process;
    EXPECT_EQ(process.budget.RoomBytes(), LimitedProcess::roomBytes);
    std::set<void*> first;
    for (int i = 0; i < 3; ++i)
        first.insert(process.take(Large));
    for (int i = 0; i < 2; ++i)
        first.insert(process.take(Small));
    EXPECT_EQ(process.budget.RoomBytes(), LimitedProcess::roomBytes - 3 * Large - 2 * Small);
    EXPECT_EQ(process.pool.KeptBytes(), Large) << "the next large block, made ahead";

    process.keepAll(); // the Clear
    EXPECT_EQ(process.pool.KeptBytes(), 4 * Large + 2 * Small);
    EXPECT_EQ(process.pool.InUseBytes(), 0u);
    EXPECT_EQ(process.budget.RoomBytes(), LimitedProcess::roomBytes) << "kept memory is room";

    // The next, larger fill: the kept blocks first, then new ones.
    std::set<void*> second;
    for (int i = 0; i < 5; ++i)
        second.insert(process.take(Large));
    second.insert(process.take(Small));
    int reused = 0;
    for (void* block : second)
        reused += first.count(block) ? 1 : 0;
    EXPECT_EQ(reused, 4);
    // The one made ahead was taken as the fifth, and the next made ahead in its place.
    EXPECT_EQ(process.pool.KeptBytes(), Small + Large);
    EXPECT_EQ(process.pool.MappedBytes(), 6 * Large);
}

TEST(RowBlockPool, AFillBeyondTheBudgetGivesTheKeptBlocksBackFirstThenRaisesOutOfMemory)
{
    LimitedProcess process;
    // A list of small blocks, 80 MiB, cleared: kept.
    for (uint64_t bytes = 0; bytes < 80 * MiB; bytes += Small)
        process.take(Small);
    process.keepAll();

    // Large blocks fill the whole room: the 80 MiB kept in small blocks are given back on the way.
    int large = 0;
    try {
        for (;;) {
            process.take(Large);
            ++large;
        }
    } catch (const EOutOfMemory&) {
    }
    EXPECT_EQ(large, static_cast<int>(LimitedProcess::roomBytes / Large));
    EXPECT_EQ(process.pool.KeptBytes(), 0u);
    EXPECT_EQ(process.pool.InUseBytes(), large * Large) << "what was taken stays";
    EXPECT_EQ(process.budget.RoomBytes(), 0u);
}

TEST(RowBlockPool, GivesBackWhatIsKeptBeyondTheReserve)
{
    LimitedProcess process;
    for (int i = 0; i < 30; ++i)
        process.take(Large);
    for (int i = 0; i < 10; ++i)
        process.take(Small);
    process.keepAll();

    process.pool.ReleaseKept(RowBlockPool::KeptReserveBytes);
    EXPECT_LE(process.pool.KeptBytes(), RowBlockPool::KeptReserveBytes);
    EXPECT_GT(process.pool.KeptBytes(), RowBlockPool::KeptReserveBytes - Large);
    EXPECT_LE(process.pool.MappedBytes(), RowBlockPool::KeptReserveBytes);

    process.pool.ReleaseKept(0);
    EXPECT_EQ(process.pool.KeptBytes(), 0u);
    EXPECT_EQ(process.pool.MappedBytes(), 0u);
    // Taken again after all went back: new blocks, within the budget, and the next made ahead.
    process.take(Large);
    EXPECT_EQ(process.pool.MappedBytes(), 2 * Large);
    EXPECT_EQ(process.pool.KeptBytes(), Large);
}

// Grown from nothing past the size where its room becomes mapped memory, then again while
// mapped: every value stays, with the new pages faulted in ahead by a pool or by nobody. Shrunk
// back, and cleared, it keeps its values and its room as told.
TEST(GrowingArray, KeepsItsValuesWhileItsRoomGrowsAndShrinks)
{
    RowBlockPool pool;
    for (PageFaulter* faulter : {static_cast<PageFaulter*>(nullptr), static_cast<PageFaulter*>(&pool)}) {
        SCOPED_TRACE(faulter ? "faulted in by a pool" : "faulted in as written");
        const size_t mappedBefore = growing_room::mappedBytes();
        GrowingArray<uintptr_t> values(faulter);
        constexpr size_t count = 3 * 1000 * 1000; // 24 MB: mapped from 2 MiB on
        for (size_t i = 0; i < count; ++i) {
            if (values.size() == values.capacity())
                values.reserve(values.empty() ? 16 : values.size() * 2);
            values.push_back(i * 7);
        }
        EXPECT_GE(growing_room::mappedBytes() - mappedBefore, count * sizeof(uintptr_t));
        for (size_t i = 0; i < count; i += 997)
            ASSERT_EQ(values[i], i * 7) << i;
        EXPECT_EQ(values[count - 1], (count - 1) * 7);

        values.clear();
        EXPECT_GE(values.capacity(), count) << "cleared, it keeps its room";
        for (size_t i = 0; i < 10; ++i)
            values.push_back(i);
        values.shrink_to_fit();
        EXPECT_EQ(values.capacity(), 10u);
        EXPECT_EQ(growing_room::mappedBytes(), mappedBefore) << "ten values fit a small room";
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(values[i], i);
    }
}

} // namespace
