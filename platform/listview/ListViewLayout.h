#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

// The range of one scroll bar; its minimum is always 0.
struct ListViewScrollRange {
    int maximum = 0;
    int pageStep = 1;
    int singleStep = 1;
};

// Scroll bar values, each in the unit its style scrolls by: report style scrolls vertically in
// rows and sideways in pixels, list style only sideways, in list columns.
struct ListViewScrollValues {
    int vertical = 0;
    int horizontal = 0;
};

// What a layout computes from. The control keeps it current; a layout stores nothing of its own,
// so either layout can be driven in a test without a widget.
struct ListViewGeometry {
    int itemCount = 0;
    int rowHeightPx = 1; // > 0
    QSize viewportSizePx;
    // The scroll position. The control's scroll bars own it; the control writes their values here
    // whenever one changes, and nowhere else. A count change defers the ranges, so a value may lie
    // beyond its new range for a while: layouts clamp it.
    ListViewScrollValues scroll;
    // Report: where each column starts in the content, left to right, followed by where the last
    // one ends (the content width); set through setColumnWidths().
    std::vector<int> columnEdgesPx{0};
    int listColumnWidthPx = 1; // list: the width of every column, > 0

    void setColumnWidths(const std::vector<int>& widthsPx);
    int reportColumnCount() const { return static_cast<int>(columnEdgesPx.size()) - 1; }
    int contentWidthPx() const { return columnEdgesPx.back(); }
};

// Row geometry of one view style, in viewport coordinates. Every answer is computed from the
// geometry with one division by the uniform row height; nothing walks the rows, so any count up to
// 2^31 - 1 costs the same. Products of a row index and a size are 64-bit.
class ListViewLayout {
public:
    explicit ListViewLayout(const ListViewGeometry& geometry) : m_geometry(geometry) {}
    virtual ~ListViewLayout() = default;
    ListViewLayout(const ListViewLayout&) = delete;
    ListViewLayout& operator=(const ListViewLayout&) = delete;

    virtual ListViewScrollRange verticalRange() const = 0;
    virtual ListViewScrollRange horizontalRange() const = 0;

    // The first row in view (0 in an empty list).
    virtual int topRow() const = 0;
    // The rows at least partly in view: first, and one past the last.
    virtual std::pair<int, int> visibleRows() const = 0;
    // The rows wholly in view (at least the top row when the viewport is smaller than a row).
    virtual std::pair<int, int> wholeRows() const = 0;

    // The row's rectangle, empty when the row does not exist or is out of view.
    virtual QRect rowRect(int row) const = 0;
    // The row at a viewport position, -1 where there is none.
    virtual int rowAt(const QPoint& pos) const = 0;
    // The part of the viewport the rows first .. end - 1 cover or would cover: rows need not
    // exist (rows removed from the end still have a place to repaint). Empty when out of view.
    virtual QRect rangeRect(int first, int end) const = 0;

    // The scroll values that bring row into view with the least movement.
    virtual ListViewScrollValues scrollValuesFor(int row) const = 0;

    // The rectangle of column's cell in the row whose rowRect() is rowRect: empty when the row is
    // out of view, the column does not exist or its cell is out of view. List style shows column 0
    // only, over the whole row.
    virtual QRect cellRectInRow(const QRect& rowRect, int column) const = 0;
    QRect cellRect(int row, int column) const { return cellRectInRow(rowRect(row), column); }

    // The row Page Up (up = true) or Page Down moves the focus to from current (0 <= current <
    // count): first to the edge of the rows wholly in view, from there one page on. -1 when empty.
    int pageTarget(int current, bool up) const;

    // The rows partly in view in one column of rowHeightPx rows: ceil(height / rowHeightPx).
    int rowsInViewCeil() const { return rowsInViewCeil(m_geometry.viewportSizePx.height(), m_geometry.rowHeightPx); }
    static int rowsInViewCeil(int heightPx, int rowHeightPx)
    {
        return heightPx > 0 ? (heightPx + rowHeightPx - 1) / rowHeightPx : 0;
    }

protected:
    const ListViewGeometry& geometry() const { return m_geometry; }
    // The top row and one past the last of the rows rows from it, cut to the list.
    std::pair<int, int> rowsFromTop(qint64 rows) const;
    // For scrolling in whole places (rows or columns), whole of them in view from first on: the
    // first place that brings index into view with the least movement, in 0 .. maxFirst.
    static int firstToShow(qint64 index, int first, int whole, int maxFirst);
    QRect viewportRect() const { return QRect(QPoint(0, 0), m_geometry.viewportSizePx); }

private:
    const ListViewGeometry& m_geometry;
};
