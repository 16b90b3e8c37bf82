// Peers that may crash, hang or show the wrong rows, each measured in a process of its own so the
// benchmark program survives them. Prints key=value lines; the benchmark program reads them.
//
//   lvbench_peer qtableview-ownerdata COUNT
//     QTableView over a model that builds each cell on request: the count set from 10,000 to COUNT
//     with the paint that follows, then a scroll to the last row with its paint. Prints
//     count_paint_ms, rows_shown, scroll_ms, last_row (the last row the scroll painted, -1: none),
//     peak_rss_kb, and the memory before and after the first count set (start_rss_kb,
//     start_heap_bytes, count_rss_kb, count_heap_bytes).
#include "BenchSupport.h"
#include "TestRowTableModel.h"
#include "peers/peer_kit.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int repeats = 5;

// The model remembers the rows it built; what a paint built is what the view showed.
class WatchedModel : public TestRowTableModel {
public:
    using TestRowTableModel::TestRowTableModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            lastRowAsked = std::max(lastRowAsked, index.row());
        return TestRowTableModel::data(index, role);
    }
    void forget()
    {
        rowsBuilt = 0;
        lastRowAsked = -1;
    }
    mutable int lastRowAsked = -1;
};

int measureTableViewOwnerData(int count)
{
    WatchedModel model(10000);
    auto view = MakeShownTableView(&model, ListRowHeightPx());
    std::vector<double> countPaint, scroll;
    int64_t rowsShown = 0;
    int lastRow = -1;
    peer_print_memory("start");
    for (int run = 0; run < repeats; ++run) {
        model.forget();
        countPaint.push_back(TimedMs([&] {
            model.setRowCount(count);
            QCoreApplication::processEvents();
        }));
        rowsShown = model.rowsBuilt;
        if (run == 0)
            peer_print_memory("count");
        std::printf("count_paint_ms=%.4f\nrows_shown=%lld\n", countPaint.back(), static_cast<long long>(rowsShown));
        std::fflush(stdout);
        if (rowsShown == 0)
            break;
        model.forget();
        scroll.push_back(TimedMs([&] {
            view->scrollToBottom();
            QCoreApplication::processEvents();
        }));
        lastRow = model.lastRowAsked;
        view->scrollToTop();
        model.setRowCount(10000);
        QCoreApplication::processEvents();
    }
    // The medians last: a reader takes the last value of each key.
    std::printf("count_paint_ms=%.4f\nrows_shown=%lld\n", peer_median(countPaint.data(), static_cast<int>(countPaint.size())), static_cast<long long>(rowsShown));
    if (!scroll.empty())
        std::printf("scroll_ms=%.4f\nlast_row=%d\n", peer_median(scroll.data(), static_cast<int>(scroll.size())), lastRow);
    std::printf("peak_rss_kb=%ld\ndone=1\n", peer_status_kb("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "qtableview-ownerdata") == 0) {
        const long long count = std::atoll(argv[2]);
        if (count > 0 && count <= 2147483647LL)
            return measureTableViewOwnerData(static_cast<int>(count));
    }
    std::fprintf(stderr, "usage: %s qtableview-ownerdata COUNT\n", argv[0]);
    return 2;
}
