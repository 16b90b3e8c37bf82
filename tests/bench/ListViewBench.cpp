// The class library's list view: stored fill, owner-data count and scrolling, custom sort, memory.
#include "BenchSupport.h"
#include "Measure.h"

#include "Collate.h"
#include "FormListView.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "RowBlocks.h"
#include "TestRow.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <numeric>
#include <random>

// Last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

// The fill as "Populate!" does it with both options off: delete the rows, append and fill each
// with repainting on. The time is the fill's, as the program measures it; the paint that follows
// from the event loop is outside it, in the counter paint_us.
void BM_StoredFill(benchmark::State& state)
{
    auto lv = makeShownFormListView(false);
    TListItems* items = lv->Items();
    std::chrono::steady_clock::duration clearing{};
    MeasureRefill(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            items->Clear();
            clearing += std::chrono::steady_clock::now() - start;
        },
        [&](int rows) {
            for (int n = 0; n < rows; ++n)
                PutTestRow(*items->Add(), n);
        });
    // The deletion of the previous rows, inside the time.
    state.counters["clear_us"] = std::chrono::duration<double, std::micro>(clearing).count() / state.iterations();
}
BENCHMARK(BM_StoredFill)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// Heap taken per stored row: the item, its texts and the list's pointer to it.
void BM_StoredRowMemory(benchmark::State& state)
{
    MeasureRowMemory(
        state, [] { return makeShownFormListView(false); },
        [](TListView& lv, int rows) {
            for (int n = 0; n < rows; ++n)
                PutTestRow(*lv.Items()->Add(), n);
        });
}
BENCHMARK(BM_StoredRowMemory)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The least a refill can cost for its memory: 144 bytes a row written by memset, the fastest plain
// writer, into memory already faulted in (written once before the first iteration), of the pages a
// plain mapping gets.
void BM_KeptWriteLimit(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * kLimitRowBytes;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        state.SkipWithError("no room for the rows' bytes");
        return;
    }
    std::memset(memory, 0x5a, bytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(memory, ++value & 0xff, bytes);
        benchmark::ClobberMemory();
    }
    munmap(memory, bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_per_row"] = static_cast<double>(kLimitRowBytes);
}
BENCHMARK(BM_KeptWriteLimit)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The least a first fill can cost for its memory: 144 bytes a row written into a fresh mapping at a
// 2 MiB boundary, advised for transparent huge pages as the row blocks are, mapped anew for each
// iteration. Mapping and unmapping are outside the time; the page faults are inside.
void BM_FreshWriteLimit(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * kLimitRowBytes;
    for (auto _ : state) {
        state.PauseTiming();
        auto mapping = std::make_unique<FreshMapping>(bytes);
        if (!mapping->memory()) {
            state.SkipWithError("no room for the rows' bytes");
            break;
        }
        state.ResumeTiming();
        std::memset(mapping->memory(), 0x5a, bytes);
        benchmark::ClobberMemory();
        state.PauseTiming();
        mapping.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_per_row"] = static_cast<double>(kLimitRowBytes);
}
BENCHMARK(BM_FreshWriteLimit)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A user's first "Populate!": the stored list's fill into memory the process has not used yet. Each
// iteration fills a new list after the last one was freed and its memory given back to the system
// (the kept blocks, and what malloc holds free); all of that is outside the time.
void BM_FirstFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto lv = makeShownFormListView(false);
        StoredRowBlocks().ReleaseKept(0);
        malloc_trim(0);
        TListItems* items = lv->Items();
        state.ResumeTiming();
        for (int n = 0; n < rows; ++n)
            PutTestRow(*items->Add(), n);
        state.PauseTiming();
        lv.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FirstFill)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

struct OwnerDataList {
    std::unique_ptr<TListView> lv = makeShownFormListView(true);
    int64_t dataCalls = 0;

    OwnerDataList()
    {
        lv->OnData = [this](TObject*, TListItem* item) {
            ++dataCalls;
            PutTestRow(*item, item->Index());
        };
    }
    void paint() { lv->Control()->viewport()->repaint(); }
};

// What the item-count spin edit does to the owner-data list: set the count, ask for a repaint of
// the whole list, and the paint that follows.
void BM_OwnerDataCount(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    OwnerDataList list;
    list.lv->Items()->SetCount(10000);
    list.paint();
    const size_t before = HeapBytesInUse();
    const double residentBefore = static_cast<double>(ResidentBytes());
    double residentAfter = 0;
    list.dataCalls = 0;
    for (auto _ : state) {
        list.lv->Items()->SetCount(count);
        list.lv->Invalidate();
        list.paint();
        state.PauseTiming();
        if (residentAfter == 0)
            residentAfter = static_cast<double>(ResidentBytes());
        list.lv->Items()->SetCount(10000);
        state.ResumeTiming();
    }
    state.counters["ondata_calls_per_paint"] = static_cast<double>(list.dataCalls) / state.iterations();
    state.counters["heap_bytes_added"] = static_cast<double>(HeapBytesInUse()) - static_cast<double>(before);
    // After the first count set, as the other lists' processes measure it.
    state.counters["rss_kib_added"] = (residentAfter - residentBefore) / 1024;
}
BENCHMARK(BM_OwnerDataCount)->Apply(OwnerDataCounts)->Unit(benchmark::kMillisecond);

void BM_OwnerDataScrollToEnd(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    OwnerDataList list;
    list.lv->Items()->SetCount(count);
    list.paint();
    int64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.lv->Control()->scrollToRow(0);
        list.paint();
        list.dataCalls = 0;
        state.ResumeTiming();
        list.lv->Control()->scrollToRow(count - 1);
        list.paint();
        calls += list.dataCalls;
    }
    if (list.lv->Control()->visibleRows().second != count)
        state.SkipWithError("the last row is not in view");
    state.counters["ondata_calls_per_paint"] = static_cast<double>(calls) / state.iterations();
}
BENCHMARK(BM_OwnerDataScrollToEnd)->Apply(OwnerDataCounts)->Unit(benchmark::kMillisecond);

// Where a paint goes. Offscreen (the benchmarks' platform) it is drawn into an image and done; on an X
// server (QT_QPA_PLATFORM=xcb) it is sent to the server, and counts until the server has drawn it,
// as the other toolkits' paints on X are timed.
class PaintTarget {
public:
    PaintTarget()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                m_display = x11->display();
        }
    }
    // Returns once the X server has drawn what was sent to it.
    void waitForServer() const
    {
        if (m_display)
            XSync(m_display, False);
    }
    const char* describe() const { return m_display ? "drawn on the X server" : "drawn into an image"; }

private:
    Display* m_display = nullptr;
};

// One repaint of the whole viewport, the count unchanged: the cost of the visible rows' texts and
// their layout, and on an X server its drawing there (PaintTarget). The peer is BM_QTableViewPaint.
void BM_OwnerDataPaint(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    OwnerDataList list;
    const PaintTarget target;
    list.lv->Items()->SetCount(count);
    list.paint();
    target.waitForServer();
    list.dataCalls = 0;
    for (auto _ : state) {
        list.paint();
        target.waitForServer();
    }
    state.SetLabel(target.describe());
    const auto [first, last] = list.lv->Control()->visibleRows();
    state.counters["rows_shown"] = last - first;
    state.counters["ondata_calls_per_paint"] = static_cast<double>(list.dataCalls) / state.iterations();
}
BENCHMARK(BM_OwnerDataPaint)->Arg(10000)->Unit(benchmark::kMillisecond);

int CompareCaptions(TListItem* item1, TListItem* item2, intptr_t)
{
    return AnsiCompareStr(item1->Caption(), item2->Caption());
}

// The shuffled order back: each item's Data holds its position in it.
int CompareShuffledPositions(TListItem* item1, TListItem* item2, intptr_t)
{
    const auto position1 = reinterpret_cast<intptr_t>(item1->Data());
    const auto position2 = reinterpret_cast<intptr_t>(item2->Data());
    return (position1 > position2) - (position1 < position2);
}

// One shown list of test rows in shuffled order, shared by the sort and its baseline, so both sort
// the same items at the same addresses.
struct ShuffledList {
    std::unique_ptr<TListView> lv = makeShownFormListView(false);
    std::vector<TListItem*> shuffled;

    explicit ShuffledList(int rows)
    {
        std::vector<int> numbers(static_cast<size_t>(rows));
        std::iota(numbers.begin(), numbers.end(), 0);
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(42));
        TListItems* items = lv->Items();
        items->BeginUpdate();
        for (size_t i = 0; i < numbers.size(); ++i) {
            TListItem* item = items->Add();
            PutTestRow(*item, numbers[i]);
            item->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
            shuffled.push_back(item);
        }
        items->EndUpdate();
        QCoreApplication::processEvents();
    }

    static ShuffledList& of(int rows)
    {
        static std::map<int, std::unique_ptr<ShuffledList>> lists;
        auto& list = lists[rows];
        if (!list) {
            list = std::make_unique<ShuffledList>(rows);
            AtBenchmarksEnd([rows] { lists.erase(rows); });
        }
        return *list;
    }
};

void BM_SortByCaption(benchmark::State& state)
{
    ShuffledList& list = ShuffledList::of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        list.lv->CustomSort(CompareShuffledPositions, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.lv->CustomSort(CompareCaptions, 0));
    }
}
BENCHMARK(BM_SortByCaption)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The peer of BM_SortByCaption: the same items, the same comparison, std::stable_sort.
void BM_BaselineSort(benchmark::State& state)
{
    ShuffledList& list = ShuffledList::of(static_cast<int>(state.range(0)));
    std::vector<TListItem*> order;
    for (auto _ : state) {
        state.PauseTiming();
        order = list.shuffled;
        state.ResumeTiming();
        std::stable_sort(order.begin(), order.end(), [](TListItem* a, TListItem* b) {
            return AnsiCompareStr(a->Caption(), b->Caption()) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_BaselineSort)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace
