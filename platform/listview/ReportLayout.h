#pragma once

#include "ListViewLayout.h"

// Report style: one row per line under the header, scrolled vertically in whole rows (vertical
// value = top row) and horizontally in pixels. A row spans the columns, not the whole viewport.
class ReportLayout final : public ListViewLayout {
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

    // Where column starts in the viewport (after the horizontal offset), -1 for no such column.
    int columnViewportPosition(int column) const;
    int columnWidthPx(int column) const; // 0 for no such column
    // The column at viewport x, -1 left or right of the columns.
    int columnAt(int x) const;

    // The rows wholly in view, at least 1: the vertical page.
    int wholeRowsInView() const;
    // The pixel offset of the columns, clamped to the horizontal range.
    int horizontalOffsetPx() const;

private:
    int maxTopRow() const;
};
