#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

// The milliseconds work() takes, by the steady clock.
template <typename Work>
double TimedMs(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs refill() untimed for two seconds before a refill benchmark takes its time, once per process
// for each call site (each refill's own type) and key (its arguments): a process's first seconds of
// refills run a few per cent slower, and would otherwise fall on whichever refill runs first.
template <class Refill>
void WarmUpOnce(int64_t key, Refill refill)
{
    static std::set<int64_t> warmed;
    if (!warmed.insert(key).second)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do
        refill();
    while (std::chrono::steady_clock::now() < end);
}

// The row height of the form's list (makeShownFormListView) in pixels, so a peer can show as many
// rows in the same height.
int ListRowHeightPx();

// Frees what benchmarks share across runs (shown widgets among them) once all have run, while the
// QApplication still exists; main calls RunAtBenchmarksEnd().
void AtBenchmarksEnd(std::function<void()> release);
void RunAtBenchmarksEnd();

// Heap bytes in use (small blocks and mapped ones), from the allocator's own count, with the stored
// lists' blocks in use (not those kept for reuse).
size_t HeapBytesInUse();

// Resident memory of this process in bytes, as the system counts it (the peers that are not C or
// C++ can be measured only so).
size_t ResidentBytes();

// The bytes a row the write limits write: what a stored row took while its item kept its texts in
// fixed slots, kept so that the limits stay the same yardstick whatever a row takes now.
constexpr size_t kLimitRowBytes = 144;

// Memory the process has not touched yet: a fresh private mapping of `bytes` starting at a 2 MiB
// boundary, advised for transparent huge pages as the stored lists' row blocks are. memory() is
// null when the system had no room.
class FreshMapping {
public:
    explicit FreshMapping(size_t bytes);
    ~FreshMapping();
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;

    void* memory() const { return m_memory; }

private:
    void* m_mapped = nullptr;
    void* m_memory = nullptr;
    size_t m_mappedBytes = 0;
};

// Lets pending paints run (the paint after a fill) and adds up how long it took, for benchmarks
// that keep it out of their time but report it.
class PaintClock {
public:
    void runPendingPaints();
    double averageUs(int64_t iterations) const
    {
        return iterations > 0 ? std::chrono::duration<double, std::micro>(m_total).count() / iterations : 0;
    }

private:
    std::chrono::steady_clock::duration m_total{};
};
