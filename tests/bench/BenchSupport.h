#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

// Runs refill() untimed before a refill benchmark takes its time, once per process for each call site
// (each refill's own type) and key (its arguments), until the refill runs at a steady speed: two
// windows of a quarter of a second in a row whose times per refill agree within 3 %, after at least
// one second and for at most ten. Memory that a process has just taken runs slower for its first
// seconds on a virtual machine whose host backs it lazily, and would otherwise fall on the first
// repetitions of whichever refill comes first.
template <class Refill>
void WarmUpOnce(int64_t key, Refill refill)
{
    static std::set<int64_t> warmed;
    if (!warmed.insert(key).second)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double lastPerRefill = 0;
    for (;;) {
        const Clock::time_point windowStart = Clock::now();
        int refills = 0;
        do {
            refill();
            ++refills;
        } while (Clock::now() - windowStart < std::chrono::milliseconds(250));
        const Clock::time_point now = Clock::now();
        const double perRefill = std::chrono::duration<double>(now - windowStart).count() / refills;
        const bool steady =
            lastPerRefill > 0 && perRefill <= lastPerRefill * 1.03 && perRefill >= lastPerRefill / 1.03;
        if ((steady && now - start >= std::chrono::seconds(1)) || now - start >= std::chrono::seconds(10))
            return;
        lastPerRefill = perRefill;
    }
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

// Lets pending paints run (the paint after a fill) and adds up how long it took, for benchmarks
// that keep it out of their time but report it.
class PaintClock {
public:
    void runPendingPaints();
    double averageMs(int64_t iterations) const
    {
        return iterations > 0 ? std::chrono::duration<double, std::milli>(m_total).count() / iterations : 0;
    }

private:
    std::chrono::steady_clock::duration m_total{};
};
