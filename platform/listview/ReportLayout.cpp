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
    return std::clamp(geometry().scroll.horizontal, 0, horizontalRange().maximum);
}

ListViewScrollRange ReportLayout::verticalRange() const
{
    return {maxTopRow(), wholeRowsInView(), 1};
}

ListViewScrollRange ReportLayout::horizontalRange() const
{
    const int widthPx = std::max(0, geometry().viewportSizePx.width());
    // A step of one row height: a nudge that grows with the font.
    return {std::max(0, geometry().contentWidthPx() - widthPx), std::max(1, widthPx), geometry().rowHeightPx};
}

int ReportLayout::topRow() const
{
    return std::clamp(geometry().scroll.vertical, 0, maxTopRow());
}

std::pair<int, int> ReportLayout::visibleRows() const
{
    return rowsFromTop(rowsInViewCeil());
}

std::pair<int, int> ReportLayout::wholeRows() const
{
    return rowsFromTop(wholeRowsInView());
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
    const QRect rect(-horizontalOffsetPx(), static_cast<int>(rel) * heightPx, geometry().contentWidthPx(), heightPx);
    return rect.intersects(viewportRect()) ? rect : QRect();
}

int ReportLayout::rowAt(const QPoint& pos) const
{
    if (!viewportRect().contains(pos))
        return -1;
    const int contentX = pos.x() + horizontalOffsetPx();
    if (contentX < 0 || contentX >= geometry().contentWidthPx())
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
    return {firstToShow(row, topRow(), wholeRowsInView(), maxTopRow()), horizontalOffsetPx()};
}

int ReportLayout::columnViewportPosition(int column) const
{
    if (column < 0 || column >= geometry().reportColumnCount())
        return -1;
    return geometry().columnEdgesPx[column] - horizontalOffsetPx();
}

int ReportLayout::columnWidthPx(int column) const
{
    if (column < 0 || column >= geometry().reportColumnCount())
        return 0;
    return geometry().columnEdgesPx[column + 1] - geometry().columnEdgesPx[column];
}

int ReportLayout::columnAt(int x) const
{
    const std::vector<int>& edges = geometry().columnEdgesPx;
    const qint64 contentX = qint64(x) + horizontalOffsetPx();
    if (contentX < 0 || contentX >= edges.back())
        return -1;
    // The last column that starts at or left of x; a column of no width holds no point.
    const auto after = std::upper_bound(edges.begin(), edges.end(), contentX);
    return static_cast<int>(after - edges.begin()) - 1;
}

QRect ReportLayout::cellRectInRow(const QRect& rowRect, int column) const
{
    if (rowRect.isEmpty() || column < 0 || column >= geometry().reportColumnCount())
        return {};
    const QRect cell(columnViewportPosition(column), rowRect.y(), columnWidthPx(column), rowRect.height());
    return cell.intersects(viewportRect()) ? cell : QRect();
}
