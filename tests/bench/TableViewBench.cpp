// Qt's item views as a Qt developer would use them in place of our list: QTableView over a
// QStandardItemModel for stored rows, and over a model that builds each cell on request.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "Measure.h"
#include "PeerProcess.h"
#include "TestRow.h"
#include "TestRowTableModel.h"

#include <QCoreApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <string>

namespace {


// A QStandardItemModel of four columns with the list's captions, shown in a QTableView.
struct ShownStandardModel {
    QStandardItemModel model{0, 4};
    std::unique_ptr<QTableView> view;

    ShownStandardModel()
    {
        model.setHorizontalHeaderLabels({"test", "test2", "test3", "test4"});
        view = MakeShownTableView(&model, ListRowHeightPx());
    }

    // Row by row, as a program adds them.
    void fill(int rows)
    {
        for (int n = 0; n < rows; ++n) {
            const TestRow row = MakeTestRow(n);
            QList<QStandardItem*> items;
            items.reserve(4);
            items.append(new QStandardItem(QString::fromStdString(row.Caption)));
            for (const AnsiString& text : row.SubItems)
                items.append(new QStandardItem(QString::fromStdString(text)));
            model.appendRow(items);
        }
    }
};

// The stored peer a Qt developer reaches for first: cleared and filled row by row, the view shown.
// As in BM_StoredFill, the event loop's pass after the fill is outside the time, in paint_us.
void BM_QStandardItemModelFill(benchmark::State& state)
{
    ShownStandardModel shown;
    MeasureRefill(
        state, [&] { shown.model.removeRows(0, shown.model.rowCount()); }, [&](int rows) { shown.fill(rows); });
}
BENCHMARK(BM_QStandardItemModelFill)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The ideas of our fill's techniques as a QStandardItemModel shown in a QTableView has them, as
// bits: 1 the view's updates suspended for the fill (setUpdatesEnabled(false)), 2 the rows made
// room for first (setRowCount) and each cell then set in place (setItem). Without either it is
// BM_QStandardItemModelFill. Rows made room for are measured at 10,000 rows only: each setItem then
// costs time in proportion to the rows, and a fill of 100,000 takes half a minute.
void BM_QStandardItemModelFillTechniques(benchmark::State& state)
{
    ShownStandardModel shown;
    const bool suspended = (state.range(1) & 1) != 0, reserved = (state.range(1) & 2) != 0;
    MeasureRefill(
        state, [&] { shown.model.removeRows(0, shown.model.rowCount()); },
        [&](int rows) {
            if (suspended)
                shown.view->setUpdatesEnabled(false);
            if (reserved) {
                shown.model.setRowCount(rows);
                for (int n = 0; n < rows; ++n) {
                    const TestRow row = MakeTestRow(n);
                    shown.model.setItem(n, 0, new QStandardItem(QString::fromStdString(row.Caption)));
                    for (int k = 0; k < 3; ++k)
                        shown.model.setItem(n, k + 1, new QStandardItem(QString::fromStdString(row.SubItems[static_cast<size_t>(k)])));
                }
            } else {
                shown.fill(rows);
            }
            if (suspended)
                shown.view->setUpdatesEnabled(true);
        });
}
BENCHMARK(BM_QStandardItemModelFillTechniques)
    ->ArgNames({"rows", "techniques"})
    ->ArgsProduct({{10000, 100000}, {1}})
    ->ArgsProduct({{10000}, {2, 3}})
    ->Unit(benchmark::kMillisecond);

// Heap taken per row: the four items, their texts and the model's bookkeeping.
void BM_QStandardItemModelRowMemory(benchmark::State& state)
{
    MeasureRowMemory(
        state, [] { return std::make_unique<ShownStandardModel>(); },
        [](ShownStandardModel& shown, int rows) { shown.fill(rows); });
}
BENCHMARK(BM_QStandardItemModelRowMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer of BM_OwnerDataPaint: one repaint of the same viewport, the count unchanged.
void BM_QTableViewPaint(benchmark::State& state)
{
    TestRowTableModel model(static_cast<int>(state.range(0)));
    auto view = MakeShownTableView(&model, ListRowHeightPx());
    view->viewport()->repaint();
    model.rowsBuilt = 0;
    for (auto _ : state)
        view->viewport()->repaint();
    const int viewportHeight = view->viewport()->height();
    const int first = view->rowAt(0);
    const int last = view->rowAt(viewportHeight - 1);
    state.counters["rows_shown"] = first < 0 ? 0 : (last < 0 ? model.rowCount() : last + 1) - first;
    state.counters["rows_built_per_paint"] = static_cast<double>(model.rowsBuilt) / state.iterations();
}
BENCHMARK(BM_QTableViewPaint)->Arg(10000)->Unit(benchmark::kMillisecond);


// The peer of BM_OwnerDataCount and BM_OwnerDataScrollToEnd: QTableView over a model that builds
// each cell on request, the count set from 10,000 with the paint that follows, then a scroll to the
// last row. It breaks at large counts, so it runs in a process of its own (lvbench_peer).
void BM_QTableViewOwnerDataCount(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MeasurePeerProcess(state, {LVBENCH_PEER_PROGRAM, "qtableview-ownerdata", std::to_string(count)},
                       EnvironmentWith({}, {"QT_QPA_PLATFORM=offscreen"}), count);
}
BENCHMARK(BM_QTableViewOwnerDataCount)
    ->Apply(OwnerDataCounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
