// What the list view is measured against: the bare cost of the texts, and Qt's own tree widget.
#include "BenchSupport.h"
#include "TestRow.h"

#include <QCoreApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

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

// A shown QTreeWidget with the form's list geometry, cleared and filled row by row. As in
// BM_StoredFill, the event loop's pass after the fill (the tree's deferred item layout and the
// paint) is outside the time, in paint_ms.
void BM_QTreeWidgetFill(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    QTreeWidget tree;
    tree.setGeometry(0, 0, 241, 273);
    tree.setRootIsDecorated(false);
    tree.setColumnCount(4);
    tree.setHeaderLabels({"test", "test2", "test3", "test4"});
    for (int column = 0; column < 4; ++column)
        tree.setColumnWidth(column, 50);
    tree.show();
    auto fill = [&] {
        for (int n = 0; n < rows; ++n) {
            const TestRow row = MakeTestRow(n);
            auto* item = new QTreeWidgetItem(&tree);
            item->setText(0, QString::fromStdString(row.Caption));
            for (int k = 0; k < 3; ++k)
                item->setText(k + 1, QString::fromStdString(row.SubItems[static_cast<size_t>(k)]));
        }
    };
    // Every timed fill clears as many rows as it adds, the first one too.
    fill();
    QCoreApplication::processEvents();
    PaintClock paint;
    for (auto _ : state) {
        tree.clear();
        fill();
        state.PauseTiming();
        paint.processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["paint_ms"] = paint.averageMs(state.iterations());
}
BENCHMARK(BM_QTreeWidgetFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
