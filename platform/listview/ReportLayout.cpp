#include "ReportLayout.h"

#include <algorithm>

int ReportLayout::wholeRowsInView() const
{
    return std::max(1, geometry().viewportSizePx.height() / geometry().rowHeightPx);
}

int ReportLayout::maxTopRow() const
{
    return std::max(0, geometry().itemCount - wholeRowsInView());
}

int ReportLayout::horizontalOffsetPx() const
{
    return std::clamp(geometry().horizontalValue, 0, horizontalRange().maximum);
}

ListViewScrollRange ReportLayout::verticalRange() const
{
    return {maxTopRow(), wholeRowsInView(), 1};
}

ListViewScrollRange ReportLayout::horizontalRange() const
{
    const int widthPx = std::max(0, geometry().viewportSizePx.width());
    // A step of one row height: a font-sized nudge, like the desktop's lists.
    return {std::max(0, geometry().contentWidthPx - widthPx), std::max(1, widthPx), geometry().rowHeightPx};
}

int ReportLayout::topRow() const
{
    return std::clamp(geometry().verticalValue, 0, maxTopRow());
}

std::pair<int, int> ReportLayout::visibleRows() const
{
    const int count = geometry().itemCount;
    const int top = std::min(topRow(), count);
    const qint64 end = std::min<qint64>(count, qint64(top) + rowsInViewCeil());
    return {top, static_cast<int>(end)};
}

std::pair<int, int> ReportLayout::wholeRows() const
{
    const int count = geometry().itemCount;
    const int top = std::min(topRow(), count);
    const qint64 end = std::min<qint64>(count, qint64(top) + wholeRowsInView());
    return {top, static_cast<int>(end)};
}

QRect ReportLayout::rowRect(int row) const
{
    if (row < 0 || row >= geometry().itemCount)
        return {};
    // Relative to the top row, so the product stays small whatever the row index.
    const qint64 rel = qint64(row) - topRow();
    if (rel < 0 || rel >= rowsInViewCeil())
        return {};
    const int heightPx = geometry().rowHeightPx;
    const QRect rect(-horizontalOffsetPx(), static_cast<int>(rel) * heightPx, geometry().contentWidthPx, heightPx);
    return rect.intersects(viewportRect()) ? rect : QRect();
}

int ReportLayout::rowAt(const QPoint& pos) const
{
    if (!viewportRect().contains(pos))
        return -1;
    const int contentX = pos.x() + horizontalOffsetPx();
    if (contentX < 0 || contentX >= geometry().contentWidthPx)
        return -1;
    const qint64 row = qint64(topRow()) + pos.y() / geometry().rowHeightPx;
    return row < geometry().itemCount ? static_cast<int>(row) : -1;
}

QRect ReportLayout::rangeRect(int first, int end) const
{
    const qint64 top = topRow();
    const qint64 relFirst = std::max<qint64>(qint64(first) - top, 0);
    const qint64 relEnd = std::min<qint64>(qint64(end) - top, rowsInViewCeil());
    if (relEnd <= relFirst)
        return {};
    const int heightPx = geometry().rowHeightPx;
    // The whole width: the part right of the columns belongs to the row's line as well.
    const QRect rect(0, static_cast<int>(relFirst) * heightPx, geometry().viewportSizePx.width(),
                     static_cast<int>(relEnd - relFirst) * heightPx);
    return rect.intersected(viewportRect());
}

ListViewScrollValues ReportLayout::scrollValuesFor(int row) const
{
    const int top = topRow();
    const int whole = wholeRowsInView();
    qint64 newTop = top;
    if (row < top)
        newTop = row;
    else if (qint64(row) - top >= whole)
        newTop = qint64(row) - whole + 1;
    return {static_cast<int>(std::clamp<qint64>(newTop, 0, maxTopRow())), horizontalOffsetPx()};
}
