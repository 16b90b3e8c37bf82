#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>

// What a layout computes from. The control keeps it current; a layout stores nothing of its own,
// so either layout can be driven in a test without a widget.
struct ListViewGeometry {
    int itemCount = 0;
    int rowHeightPx = 1; // > 0
    QSize viewportSizePx;
    // The scroll bar values. Report: top row and pixel offset; list: the first visible column in
    // horizontalValue. They may be stale (a count change defers the ranges); layouts clamp them.
    int verticalValue = 0;
    int horizontalValue = 0;
    int contentWidthPx = 0;    // report: the sum of the column widths
    int listColumnWidthPx = 1; // list: the width of every column, > 0
};

// The range of one scroll bar; its minimum is always 0.
struct ListViewScrollRange {
    int maximum = 0;
    int pageStep = 1;
    int singleStep = 1;
};

struct ListViewScrollValues {
    int vertical = 0;
    int horizontal = 0;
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

    // The row Page Up (up = true) or Page Down moves the focus to from current (0 <= current <
    // count): first to the edge of the rows wholly in view, from there one page on. -1 when empty.
    int pageTarget(int current, bool up) const;

protected:
    const ListViewGeometry& geometry() const { return m_geometry; }
    // The rows partly in view in one column of rowHeightPx rows: ceil(height / rowHeightPx).
    int rowsInViewCeil() const;
    QRect viewportRect() const { return QRect(QPoint(0, 0), m_geometry.viewportSizePx); }

private:
    const ListViewGeometry& m_geometry;
};
