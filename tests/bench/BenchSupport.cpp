#include "BenchSupport.h"

#include "ListView.h"
#include "ListViewControl.h"

#include <QCoreApplication>
#include <QWidget>

#include <malloc.h>

#include <vector>

namespace {

std::vector<std::function<void()>>& atEnd()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void AtBenchmarksEnd(std::function<void()> release)
{
    atEnd().push_back(std::move(release));
}

void RunAtBenchmarksEnd()
{
    auto releases = std::move(atEnd());
    atEnd().clear();
    for (auto& release : releases)
        release();
}

std::unique_ptr<TListView> MakeShownListView(bool ownerData)
{
    auto lv = std::make_unique<TListView>(nullptr);
    lv->SetBounds(0, 0, 241, 273);
    lv->SetOwnerData(ownerData);
    lv->SetViewStyle(vsReport);
    for (const char* caption : {"test", "test2", "test3", "test4"}) {
        TListColumn* column = lv->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(50);
    }
    lv->Widget()->show();
    QCoreApplication::processEvents();
    return lv;
}

int ListRowHeightPx()
{
    static const int rowHeightPx = MakeShownListView(true)->Control()->rowHeightPx();
    return rowHeightPx;
}

size_t HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void PaintClock::processEvents()
{
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    m_total += std::chrono::steady_clock::now() - start;
}
