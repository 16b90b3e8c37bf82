#include "RowBlocks.h"

#include "AddressSanitizer.h"
#include "Exception.h"
#include "HugePages.h"

#include <malloc.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Under AddressSanitizer a kept block is poisoned but for its link, so a use of an item after Clear
// is reported.
void poisonKept(void* block, size_t bytes)
{
#ifdef LVBENCH_ASAN
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(void*), bytes - sizeof(void*));
#else
    (void)block;
    (void)bytes;
#endif
}

void unpoison(void* block, size_t bytes)
{
#ifdef LVBENCH_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// Faults the pages of a new block in by writing a 0 to each: two faults where the kernel gives it
// huge pages.
void touch(void* block, size_t bytes) noexcept
{
    const long pageBytes = sysconf(_SC_PAGESIZE);
    const size_t step = pageBytes > 0 ? static_cast<size_t>(pageBytes) : 4096;
    auto* bytesOf = static_cast<volatile unsigned char*>(block);
    for (size_t at = 0; at < bytes; at += step)
        bytesOf[at] = 0;
}

} // namespace

// Work on memory that the UI thread writes next, done on a thread of its own: a large block mapped
// and faulted in, and the new pages of a growing room faulted in. One job of each kind at a time.
class RowBlockPool::AheadWorker {
public:
    // Raises std::system_error when the system has no thread to give.
    AheadWorker()
        : m_thread([this] { run(); })
    {
    }
    ~AheadWorker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_asked.notify_one();
        m_thread.join();
    }
    AheadWorker(const AheadWorker&) = delete;
    AheadWorker& operator=(const AheadWorker&) = delete;

    // Begins a block; the one begun before was finished.
    void BeginBlock()
    {
        {
            std::lock_guard lock(m_mutex);
            m_blockAsked = true;
        }
        m_asked.notify_one();
    }
    // The block begun, once it is made: nullptr when the system had no room for it.
    void* FinishBlock()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_blockMade; });
        m_blockMade = false;
        return m_block;
    }
    // Begins faulting in the pages of [at, at + bytes), keeping what they hold: the UI thread may
    // write them meanwhile, but must not unmap or move them before FinishPages. The pages begun
    // before were finished.
    void BeginPages(void* at, size_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pagesAt = at;
            m_pagesBytes = bytes;
        }
        m_asked.notify_one();
    }
    // Once this returns, the pages begun are no longer touched: done, or dropped if not yet begun.
    void FinishPages()
    {
        std::unique_lock lock(m_mutex);
        if (!m_pagesRunning)
            m_pagesAt = nullptr;
        m_done.wait(lock, [this] { return !m_pagesRunning; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_asked.wait(lock, [this] { return m_stop || m_pagesAt || m_blockAsked; });
            if (m_stop)
                return;
            if (m_pagesAt) {
                void* const at = m_pagesAt;
                const size_t bytes = m_pagesBytes;
                m_pagesAt = nullptr;
                m_pagesRunning = true;
                lock.unlock();
                huge_pages::FaultIn(at, bytes);
                lock.lock();
                m_pagesRunning = false;
            } else {
                m_blockAsked = false;
                lock.unlock();
                void* block = huge_pages::Map(LargeBlockBytes);
                if (block && !huge_pages::FaultIn(block, LargeBlockBytes))
                    touch(block, LargeBlockBytes);
                lock.lock();
                m_block = block;
                m_blockMade = true;
            }
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::condition_variable m_done;
    bool m_blockAsked = false;
    bool m_blockMade = false;
    void* m_block = nullptr;
    void* m_pagesAt = nullptr; // pages asked for and not yet begun
    size_t m_pagesBytes = 0;
    bool m_pagesRunning = false;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is made
};

RowBlockPool::RowBlockPool() = default;

RowBlockPool::~RowBlockPool()
{
    ReleaseKept(0);
}

void* RowBlockPool::Take(size_t bytes, MemoryBudget& budget)
{
    const bool large = bytes == LargeBlockBytes;
    if (large)
        collectAhead();
    KeptBlock*& kept = keptOfSize(bytes);
    void* block = kept;
    if (kept) {
        unpoison(block, sizeof(KeptBlock));
        kept = kept->next;
        unpoison(block, bytes);
        m_keptBytes -= bytes;
    } else {
        budget.Require(bytes);
        if (large) {
            block = huge_pages::Map(bytes);
            if (!block)
                throw EOutOfMemory();
            m_mappedBytes += bytes;
        } else {
            try {
                block = ::operator new(bytes);
            } catch (const std::bad_alloc&) {
                throw EOutOfMemory();
            }
        }
    }
    m_inUseBytes += bytes;
    if (large)
        MakeLargeAhead(budget);
    return block;
}

bool RowBlockPool::hasAheadWorker() noexcept
{
    if (!m_aheadWorker) {
        try {
            m_aheadWorker = std::make_unique<AheadWorker>();
        } catch (const std::exception&) {
            return false; // no thread: the work is done when it is needed
        }
    }
    return true;
}

void RowBlockPool::MakeLargeAhead(MemoryBudget& budget) noexcept
{
    if (m_keptLarge || m_makingAhead || !hasAheadWorker())
        return;
    // Only with room to spare: a block made ahead never makes the budget give kept blocks back.
    try {
        if (!budget.Fits(LargeBlockBytes))
            return;
        budget.Require(LargeBlockBytes);
    } catch (const std::exception&) {
        return;
    }
    m_aheadWorker->BeginBlock();
    m_makingAhead = true;
    m_keptBytes += LargeBlockBytes;
    m_mappedBytes += LargeBlockBytes;
}

void RowBlockPool::collectAhead() noexcept
{
    if (!m_makingAhead)
        return;
    m_makingAhead = false;
    m_keptBytes -= LargeBlockBytes;
    m_mappedBytes -= LargeBlockBytes;
    if (void* block = m_aheadWorker->FinishBlock()) {
        m_mappedBytes += LargeBlockBytes;
        keep(block, LargeBlockBytes);
    }
}

void RowBlockPool::FaultInAhead(void* at, size_t bytes) noexcept
{
    if (!hasAheadWorker())
        return;
    m_aheadWorker->FinishPages();
    m_aheadWorker->BeginPages(at, bytes);
}

void RowBlockPool::FinishFaultIn() noexcept
{
    if (m_aheadWorker)
        m_aheadWorker->FinishPages();
}

void RowBlockPool::Keep(void* block, size_t bytes) noexcept
{
    m_inUseBytes -= bytes;
    keep(block, bytes);
}

void RowBlockPool::keep(void* block, size_t bytes) noexcept
{
    KeptBlock*& kept = keptOfSize(bytes);
    kept = new (block) KeptBlock{kept};
    poisonKept(block, bytes);
    m_keptBytes += bytes;
}

void RowBlockPool::Free(void* block, size_t bytes) noexcept
{
    m_inUseBytes -= bytes;
    giveBack(block, bytes);
}

void RowBlockPool::giveBack(void* block, size_t bytes) noexcept
{
    unpoison(block, bytes);
    if (bytes == LargeBlockBytes) {
        huge_pages::Unmap(block, bytes);
        m_mappedBytes -= bytes;
    } else {
        ::operator delete(block);
    }
}

void RowBlockPool::ReleaseKept(uint64_t keepBytes) noexcept
{
    collectAhead();
    bool freedSmall = false;
    // Large ones first: each gives back a whole mapping, and the small ones are the last to go.
    for (KeptBlock** kept : {&m_keptLarge, &m_keptSmall}) {
        const size_t bytes = kept == &m_keptLarge ? LargeBlockBytes : SmallBlockBytes;
        while (*kept && m_keptBytes > keepBytes) {
            KeptBlock* block = *kept;
            unpoison(block, sizeof(KeptBlock));
            *kept = block->next;
            m_keptBytes -= bytes;
            giveBack(block, bytes);
            freedSmall = freedSmall || bytes == SmallBlockBytes;
        }
    }
    // Small blocks freed amid the heap stay with malloc; trimming hands their pages to the system.
    if (freedSmall)
        malloc_trim(0);
}

RowBlockPool& StoredRowBlocks()
{
    // Never destroyed: lists that go while the process exits still give their blocks back here.
    static RowBlockPool* const pool = new RowBlockPool;
    return *pool;
}

MemoryBudget& StoredRowsBudget()
{
    static MemoryBudget budget = [] {
        MemoryBudget made;
        made.SetKeptMemory(&StoredRowBlocks());
        return made;
    }();
    return budget;
}
