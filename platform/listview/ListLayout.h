#pragma once

#include "ListViewLayout.h"

// List style: the rows flow top to bottom in columns of listColumnWidthPx and wrap into the next
// column; there is no vertical scrolling, and the horizontal value is the first visible column.
// Only whole rows go into a column, so every row in view is wholly visible vertically.
class ListLayout final : public ListViewLayout {
public:
    using ListViewLayout::ListViewLayout;

    ListViewScrollRange verticalRange() const override;
    ListViewScrollRange horizontalRange() const override;
    int topRow() const override;
    std::pair<int, int> visibleRows() const override;
    std::pair<int, int> wholeRows() const override;
    QRect rowRect(int row) const override;
    int rowAt(const QPoint& pos) const override;
    QRect rangeRect(int first, int end) const override;
    ListViewScrollValues scrollValuesFor(int row) const override;
    QRect cellRectInRow(const QRect& rowRect, int column) const override;

    // Rows in one column, at least 1.
    int rowsPerColumn() const;
    // ceil(count / rowsPerColumn), without overflow at 2^31 - 1.
    int columnCount() const;
    int firstColumn() const;

private:
    int wholeColumnsInView() const;
    int columnsInViewCeil() const;
    int maxFirstColumn() const;
};
