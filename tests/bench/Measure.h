#pragma once

// The measuring loops that our list and its peers share, so that each figure of a peer is taken
// exactly as ours is.
#include "BenchSupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <climits>

// The owner-data counts every owner-data list is measured at, ours and the peers.
inline void OwnerDataCounts(benchmark::internal::Benchmark* benchmark)
{
    for (int count : {10000, 1000000, 20000000, 100000000, INT_MAX})
        benchmark->Arg(count);
}

// A shown list cleared and filled with state.range(0) rows in each iteration, as a program refills
// it. The first fill, and two seconds of refills the first time the benchmark runs (WarmUpOnce),
// are outside the time, so every timed one clears as many rows as it adds. The event loop's pass
// after a fill (deferred layout and the paint) is outside the time too, in the counter paint_us.
template <class Clear, class Fill>
void MeasureRefill(benchmark::State& state, Clear clear, Fill fill)
{
    const int rows = static_cast<int>(state.range(0));
    fill(rows);
    QCoreApplication::processEvents();
    PaintClock paint;
    WarmUpOnce(rows, [&] {
        clear();
        fill(rows);
        QCoreApplication::processEvents();
    });
    for (auto _ : state) {
        clear();
        fill(rows);
        state.PauseTiming();
        paint.runPendingPaints();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["paint_us"] = paint.averageUs(state.iterations());
}

// Heap taken per row, in the counter bytes_per_row, and resident memory, in rss_bytes_per_row: a
// list made by make() (outside the count), then fill(list, rows) with state.range(0) rows and the
// event loop's pass after it.
template <class Make, class Fill>
void MeasureRowMemory(benchmark::State& state, Make make, Fill fill)
{
    const int rows = static_cast<int>(state.range(0));
    double bytesPerRow = 0, residentPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = make();
        const size_t before = HeapBytesInUse();
        const size_t residentBefore = ResidentBytes();
        state.ResumeTiming();
        fill(*list, rows);
        QCoreApplication::processEvents();
        state.PauseTiming();
        bytesPerRow = static_cast<double>(HeapBytesInUse() - before) / rows;
        residentPerRow = (static_cast<double>(ResidentBytes()) - static_cast<double>(residentBefore)) / rows;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["rss_bytes_per_row"] = residentPerRow;
}
