// What the list view is measured against: a program's own array of the rows (a std::vector of rows
// of std::string texts), and Qt's own tree widget.
#include "BenchSupport.h"
#include "Measure.h"
#include "TestRow.h"

#include <QCoreApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The four texts of each row built into a vector of a plain struct; nothing else.
void BM_BaselineRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<TestRow> table;
        for (int n = 0; n < rows; ++n)
            table.push_back(MakeTestRow(n));
        benchmark::DoNotOptimize(table.data());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BaselineRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Heap taken per row by the vector of BM_BaselineRows, its spare capacity included, and the
// resident memory.
void BM_BaselineRowMemory(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    double bytesPerRow = 0, residentPerRow = 0;
    for (auto _ : state) {
        const size_t before = HeapBytesInUse();
        const size_t residentBefore = ResidentBytes();
        std::vector<TestRow> table;
        for (int n = 0; n < rows; ++n)
            table.push_back(MakeTestRow(n));
        bytesPerRow = static_cast<double>(HeapBytesInUse() - before) / rows;
        residentPerRow = (static_cast<double>(ResidentBytes()) - static_cast<double>(residentBefore)) / rows;
        state.PauseTiming();
        table = {};
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["rss_bytes_per_row"] = residentPerRow;
}
BENCHMARK(BM_BaselineRowMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A QTreeWidget with the form's list geometry and columns, shown.
struct ShownTree {
    QTreeWidget tree;

    ShownTree()
    {
        tree.setGeometry(0, 0, 241, 273);
        tree.setRootIsDecorated(false);
        tree.setColumnCount(4);
        tree.setHeaderLabels({"test", "test2", "test3", "test4"});
        for (int column = 0; column < 4; ++column)
            tree.setColumnWidth(column, 50);
        tree.show();
        QCoreApplication::processEvents();
    }

    // Row n, added at the end of parent when there is one.
    static QTreeWidgetItem* makeItem(int n, QTreeWidget* parent = nullptr)
    {
        const TestRow row = MakeTestRow(n);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        item->setText(0, QString::fromStdString(row.Caption));
        for (int k = 0; k < 3; ++k)
            item->setText(k + 1, QString::fromStdString(row.SubItems[static_cast<size_t>(k)]));
        return item;
    }

    // Row by row, as a program adds them.
    void fill(int rows)
    {
        for (int n = 0; n < rows; ++n)
            makeItem(n, &tree);
    }
};

// A shown QTreeWidget cleared and filled row by row. As in BM_StoredFill, the event loop's pass
// after the fill (the tree's deferred item layout and the paint) is outside the time, in paint_us.
void BM_QTreeWidgetFill(benchmark::State& state)
{
    ShownTree shown;
    MeasureRefill(
        state, [&] { shown.tree.clear(); }, [&](int rows) { shown.fill(rows); });
}
BENCHMARK(BM_QTreeWidgetFill)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The ideas of our fill's techniques as QTreeWidget has them, as bits: 1 updates suspended
// (setUpdatesEnabled(false) for the fill), 2 the rows made first and added in one call
// (addTopLevelItems), which makes room for all of them at once. Without either it is
// BM_QTreeWidgetFill.
void BM_QTreeWidgetFillTechniques(benchmark::State& state)
{
    ShownTree shown;
    const bool suspended = (state.range(1) & 1) != 0, reserved = (state.range(1) & 2) != 0;
    MeasureRefill(
        state, [&] { shown.tree.clear(); },
        [&](int rows) {
            if (suspended)
                shown.tree.setUpdatesEnabled(false);
            if (reserved) {
                QList<QTreeWidgetItem*> items;
                items.reserve(rows);
                for (int n = 0; n < rows; ++n)
                    items.append(ShownTree::makeItem(n));
                shown.tree.addTopLevelItems(items);
            } else {
                shown.fill(rows);
            }
            if (suspended)
                shown.tree.setUpdatesEnabled(true);
        });
}
BENCHMARK(BM_QTreeWidgetFillTechniques)
    ->ArgNames({"rows", "techniques"})
    ->ArgsProduct({{10000, 100000}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// Heap taken per row by a shown QTreeWidget: the item, its texts and the tree's bookkeeping.
void BM_QTreeWidgetRowMemory(benchmark::State& state)
{
    MeasureRowMemory(
        state, [] { return std::make_unique<ShownTree>(); }, [](ShownTree& shown, int rows) { shown.fill(rows); });
}
BENCHMARK(BM_QTreeWidgetRowMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer of BM_SortByCaption: QTreeWidget::sortItems by the first column, from the same shuffled
// order. It compares texts by code point, where ours follows the user's collation.
void BM_QTreeWidgetSort(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    ShownTree shown;
    std::vector<int> numbers(static_cast<size_t>(rows));
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(42));
    QList<QTreeWidgetItem*> shuffled;
    for (int n : numbers)
        shuffled.append(ShownTree::makeItem(n));
    shown.tree.addTopLevelItems(shuffled);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        shown.tree.sortItems(0, Qt::AscendingOrder);
        state.PauseTiming();
        QCoreApplication::processEvents();
        shown.tree.invisibleRootItem()->takeChildren();
        shown.tree.addTopLevelItems(shuffled);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QTreeWidgetSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
