#include "ListLayout.h"

#include <algorithm>

namespace {

// The viewport part of a 64-bit rectangle, as a QRect; empty when they do not meet.
QRect clippedRect(qint64 left, qint64 top, qint64 right, qint64 bottom, const QSize& viewport)
{
    left = std::max<qint64>(left, 0);
    top = std::max<qint64>(top, 0);
    right = std::min<qint64>(right, viewport.width());
    bottom = std::min<qint64>(bottom, viewport.height());
    if (right <= left || bottom <= top)
        return {};
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

} // namespace

int ListLayout::rowsPerColumn() const
{
    return std::max(1, geometry().viewportSizePx.height() / geometry().rowHeightPx);
}

int ListLayout::columnCount() const
{
    const int count = geometry().itemCount;
    // (count + rows - 1) / rows would overflow near 2^31 - 1.
    return count > 0 ? (count - 1) / rowsPerColumn() + 1 : 0;
}

int ListLayout::wholeColumnsInView() const
{
    return std::max(1, geometry().viewportSizePx.width() / geometry().listColumnWidthPx);
}

int ListLayout::columnsInViewCeil() const
{
    const int widthPx = geometry().viewportSizePx.width();
    const int columnPx = geometry().listColumnWidthPx;
    return widthPx > 0 ? (widthPx + columnPx - 1) / columnPx : 0;
}

int ListLayout::maxFirstColumn() const
{
    return std::max(0, columnCount() - wholeColumnsInView());
}

int ListLayout::firstColumn() const
{
    return std::clamp(geometry().scroll.horizontal, 0, maxFirstColumn());
}

ListViewScrollRange ListLayout::verticalRange() const
{
    return {0, 1, 1};
}

ListViewScrollRange ListLayout::horizontalRange() const
{
    return {maxFirstColumn(), wholeColumnsInView(), 1};
}

int ListLayout::topRow() const
{
    // firstColumn() < columnCount(), so this is a row of the list (or 0 when it is empty).
    return static_cast<int>(qint64(firstColumn()) * rowsPerColumn());
}

std::pair<int, int> ListLayout::visibleRows() const
{
    return rowsFromTop(qint64(columnsInViewCeil()) * rowsPerColumn());
}

std::pair<int, int> ListLayout::wholeRows() const
{
    return rowsFromTop(qint64(wholeColumnsInView()) * rowsPerColumn());
}

QRect ListLayout::rowRect(int row) const
{
    if (row < 0 || row >= geometry().itemCount)
        return {};
    const int rows = rowsPerColumn();
    const int relColumn = row / rows - firstColumn();
    if (relColumn < 0 || relColumn >= columnsInViewCeil())
        return {};
    const int columnPx = geometry().listColumnWidthPx;
    const int heightPx = geometry().rowHeightPx;
    return QRect(relColumn * columnPx, (row % rows) * heightPx, columnPx, heightPx);
}

int ListLayout::rowAt(const QPoint& pos) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= geometry().viewportSizePx.width()
        || pos.y() >= geometry().viewportSizePx.height())
        return -1;
    const int rows = rowsPerColumn();
    const int rowInColumn = pos.y() / geometry().rowHeightPx;
    if (rowInColumn >= rows)
        return -1; // below the last whole row of a column
    const qint64 row = (qint64(firstColumn()) + pos.x() / geometry().listColumnWidthPx) * rows + rowInColumn;
    return row < geometry().itemCount ? static_cast<int>(row) : -1;
}

QRect ListLayout::rangeRect(int first, int end) const
{
    if (end <= first || first < 0)
        return {};
    const int rows = rowsPerColumn();
    const qint64 columnPx = geometry().listColumnWidthPx;
    const qint64 heightPx = geometry().rowHeightPx;
    const qint64 firstRel = qint64(first / rows) - firstColumn();
    const qint64 lastRel = qint64((end - 1) / rows) - firstColumn();
    if (firstRel == lastRel) {
        return clippedRect(firstRel * columnPx, (first % rows) * heightPx, (firstRel + 1) * columnPx,
                           ((end - 1) % rows + 1) * heightPx, geometry().viewportSizePx);
    }
    // Across columns: the whole height of every column touched.
    return clippedRect(firstRel * columnPx, 0, (lastRel + 1) * columnPx, rows * heightPx,
                       geometry().viewportSizePx);
}

ListViewScrollValues ListLayout::scrollValuesFor(int row) const
{
    return {0, firstToShow(row / rowsPerColumn(), firstColumn(), wholeColumnsInView(), maxFirstColumn())};
}

QRect ListLayout::cellRectInRow(const QRect& rowRect, int column) const
{
    return column == 0 ? rowRect : QRect();
}
