// Qt's item views as a Qt developer would use them in place of our list: QTableView over a model
// that builds each cell on request.
#include "BenchSupport.h"
#include "TestRowTableModel.h"

#include <QHeaderView>

#include <benchmark/benchmark.h>

namespace {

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

} // namespace
