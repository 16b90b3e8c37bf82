// The two layouts on their own: geometry from a ListViewGeometry, no widget, no painting.

#include "ListLayout.h"
#include "ReportLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int kMax = INT_MAX;

// Rows of 20 px in a viewport of 200 x 105: 5 whole rows and half of a sixth; one column.
ListViewGeometry reportGeometry(int count, int top, int offsetPx = 0, int contentWidthPx = 200)
{
    ListViewGeometry g;
    g.itemCount = count;
    g.rowHeightPx = 20;
    g.viewportSizePx = QSize(200, 105);
    g.scroll.vertical = top;
    g.scroll.horizontal = offsetPx;
    g.setColumnWidths({contentWidthPx});
    return g;
}

ListViewGeometry withColumns(ListViewGeometry g, const std::vector<int>& widthsPx)
{
    g.setColumnWidths(widthsPx);
    return g;
}

// Columns of 80, 0 and 150 px: 230 px of content in the 200 px viewport.
ListViewGeometry threeColumns(int count, int offsetPx)
{
    return withColumns(reportGeometry(count, 0, offsetPx), {80, 0, 150});
}

// The same rows in list style: 5 rows per column, columns of 100 px in 250 px (2 whole, a third
// partly).
ListViewGeometry listGeometry(int count, int firstColumn, QSize viewport = QSize(250, 105))
{
    ListViewGeometry g;
    g.itemCount = count;
    g.rowHeightPx = 20;
    g.viewportSizePx = viewport;
    g.scroll.horizontal = firstColumn;
    g.listColumnWidthPx = 100;
    return g;
}

struct RowAtCase {
    std::string name;
    ListViewGeometry geometry;
    QPoint pos;
    int row;
};

struct RowRectCase {
    std::string name;
    ListViewGeometry geometry;
    int row;
    QRect rect;
};

} // namespace

TEST(ReportLayoutTest, RowAtFindsTheRowUnderAPoint)
{
    const std::vector<RowAtCase> cases = {
        {"first row", reportGeometry(100, 0), {10, 10}, 0},
        {"row boundary belongs to the lower row", reportGeometry(100, 0), {10, 20}, 1},
        {"partly visible bottom row", reportGeometry(100, 0), {10, 104}, 5},
        {"below the viewport", reportGeometry(100, 0), {10, 105}, -1},
        {"below the last row", reportGeometry(3, 0), {10, 70}, -1},
        {"scrolled", reportGeometry(100, 10), {10, 10}, 10},
        {"right of the columns", reportGeometry(100, 0, 0, 150), {160, 10}, -1},
        {"columns scrolled sideways", reportGeometry(100, 0, 50, 300), {160, 10}, 0},
        {"stale top row beyond the end is clamped", reportGeometry(10, 50), {10, 10}, 5},
        {"last rows of 2^31-1", reportGeometry(kMax, kMax - 5), {10, 90}, kMax - 1},
        {"empty list", reportGeometry(0, 0), {10, 10}, -1},
    };
    for (const RowAtCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLayout layout(c.geometry);
        EXPECT_EQ(layout.rowAt(c.pos), c.row);
    }
}

TEST(ReportLayoutTest, RowRectIsEmptyOutOfView)
{
    const std::vector<RowRectCase> cases = {
        {"first row", reportGeometry(100, 0), 0, QRect(0, 0, 200, 20)},
        {"partly visible bottom row", reportGeometry(100, 0), 5, QRect(0, 100, 200, 20)},
        {"below the view", reportGeometry(100, 0), 6, QRect()},
        {"above the view", reportGeometry(100, 10), 9, QRect()},
        {"not a row", reportGeometry(100, 0), 100, QRect()},
        {"negative", reportGeometry(100, 0), -1, QRect()},
        {"scrolled sideways", reportGeometry(100, 0, 30, 300), 0, QRect(-30, 0, 300, 20)},
        {"last row of 2^31-1", reportGeometry(kMax, kMax - 5), kMax - 1, QRect(0, 80, 200, 20)},
        {"first row far above the view of 2^31-1", reportGeometry(kMax, kMax - 5), 0, QRect()},
    };
    for (const RowRectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLayout layout(c.geometry);
        EXPECT_EQ(layout.rowRect(c.row), c.rect);
    }
}

TEST(ReportLayoutTest, ColumnsAndCellsFollowTheSidewaysOffset)
{
    struct Case {
        std::string name;
        ListViewGeometry geometry;
        int column;
        int position; // columnViewportPosition()
        QRect cell;   // cellRect(1, column)
    };
    const std::vector<Case> cases = {
        {"first column", threeColumns(10, 0), 0, 0, QRect(0, 20, 80, 20)},
        {"a column of no width: an empty cell at its place", threeColumns(10, 0), 1, 80, QRect(80, 20, 0, 20)},
        {"last column, cut by the viewport", threeColumns(10, 0), 2, 80, QRect(80, 20, 150, 20)},
        {"scrolled sideways", threeColumns(10, 30), 2, 50, QRect(50, 20, 150, 20)},
        {"scrolled past the first column", threeColumns(10, 30), 0, -30, QRect(-30, 20, 80, 20)},
        {"stale offset is clamped to the range", threeColumns(10, 500), 2, 50, QRect(50, 20, 150, 20)},
        {"no such column", threeColumns(10, 0), 3, -1, QRect()},
        {"negative column", threeColumns(10, 0), -1, -1, QRect()},
        {"row out of view", withColumns(reportGeometry(100, 50), {80, 0, 150}), 0, 0, QRect()},
        {"no columns", withColumns(reportGeometry(10, 0), {}), 0, -1, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLayout layout(c.geometry);
        EXPECT_EQ(layout.columnViewportPosition(c.column), c.position);
        EXPECT_EQ(layout.cellRect(1, c.column), c.cell);
    }
    const ListViewGeometry wide = withColumns(reportGeometry(10, 0), {150, 150});
    EXPECT_TRUE(ReportLayout(wide).cellRect(0, 1).isValid()) << "partly in view";
    const ListViewGeometry scrolled = withColumns(reportGeometry(10, 0, 100), {50, 250});
    EXPECT_TRUE(ReportLayout(scrolled).cellRect(0, 0).isEmpty()) << "scrolled out to the left";
}

TEST(ReportLayoutTest, ColumnAtFindsTheColumnUnderX)
{
    struct Case {
        std::string name;
        int offsetPx;
        int x;
        int column;
    };
    const std::vector<Case> cases = {
        {"first column", 0, 0, 0},
        {"column boundary belongs to the right one; one of no width holds no point", 0, 80, 2},
        {"last pixel of the content", 30, 199, 2},
        {"right of the columns", 0, 230, -1},
        {"left of the content", 0, -1, -1},
        {"scrolled sideways", 30, 50, 2},
        {"scrolled: the first column's last pixel", 30, 49, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListViewGeometry g = threeColumns(10, c.offsetPx);
        EXPECT_EQ(ReportLayout(g).columnAt(c.x), c.column);
    }
}

TEST(ReportLayoutTest, ScrollRangesCountWholeRows)
{
    struct Case {
        int count;
        int maximum;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {3, 0}, {5, 0}, {6, 1}, {100, 95}, {kMax, kMax - 5}}) {
        SCOPED_TRACE(c.count);
        const ListViewGeometry g = reportGeometry(c.count, 0);
        ReportLayout layout(g);
        EXPECT_EQ(layout.verticalRange().maximum, c.maximum);
        EXPECT_EQ(layout.verticalRange().pageStep, 5);
    }
    const ListViewGeometry wide = reportGeometry(10, 0, 0, 300);
    EXPECT_EQ(ReportLayout(wide).horizontalRange().maximum, 100);
    const ListViewGeometry narrow = reportGeometry(10, 0, 0, 150);
    EXPECT_EQ(ReportLayout(narrow).horizontalRange().maximum, 0);
}

TEST(ReportLayoutTest, VisibleRowsIncludeThePartlyVisibleOne)
{
    const ListViewGeometry g = reportGeometry(kMax, kMax - 5);
    ReportLayout layout(g);
    EXPECT_EQ(layout.visibleRows(), std::make_pair(kMax - 5, kMax));
    EXPECT_EQ(layout.wholeRows(), std::make_pair(kMax - 5, kMax));
    const ListViewGeometry top = reportGeometry(100, 0);
    EXPECT_EQ(ReportLayout(top).visibleRows(), std::make_pair(0, 6));
    EXPECT_EQ(ReportLayout(top).wholeRows(), std::make_pair(0, 5));
    const ListViewGeometry shortList = reportGeometry(3, 0);
    EXPECT_EQ(ReportLayout(shortList).visibleRows(), std::make_pair(0, 3));
}

TEST(ReportLayoutTest, RangeRectCoversRowsThatNeedNotExist)
{
    const ListViewGeometry g = reportGeometry(3, 0);
    ReportLayout layout(g);
    EXPECT_EQ(layout.rangeRect(3, 5), QRect(0, 60, 200, 40)) << "rows just removed from the end";
    EXPECT_EQ(layout.rangeRect(4, kMax), QRect(0, 80, 200, 25)) << "clipped to the viewport";
    EXPECT_TRUE(layout.rangeRect(10, 20).isEmpty());
    const ListViewGeometry scrolled = reportGeometry(100, 50);
    EXPECT_TRUE(ReportLayout(scrolled).rangeRect(10, 50).isEmpty()) << "above the view";
}

TEST(ReportLayoutTest, ScrollValuesMoveLeast)
{
    struct Case {
        std::string name;
        int count;
        int top;
        int row;
        int newTop;
    };
    const std::vector<Case> cases = {
        {"below the view: to the bottom", 100, 0, 7, 3},
        {"above the view: to the top", 100, 10, 4, 4},
        {"in view: stays", 100, 48, 50, 48},
        {"last row of 2^31-1", kMax, 0, kMax - 1, kMax - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListViewGeometry g = reportGeometry(c.count, c.top);
        EXPECT_EQ(ReportLayout(g).scrollValuesFor(c.row).vertical, c.newTop);
    }
}

TEST(ReportLayoutTest, PageTargetGoesToTheEdgeThenAPage)
{
    struct Case {
        std::string name;
        int count;
        int top;
        int current;
        bool up;
        int target;
    };
    const std::vector<Case> cases = {
        {"down to the last whole row", 100, 0, 0, false, 4},
        {"down a page from the last whole row", 100, 0, 4, false, 8},
        {"down stops at the end", 100, 95, 97, false, 99},
        {"up to the top row", 100, 0, 4, true, 0},
        {"up a page from the top row", 100, 4, 4, true, 0},
        {"up from a row out of view", 100, 0, 50, true, 46},
        {"down at the end of 2^31-1", kMax, kMax - 5, kMax - 1, false, kMax - 1},
        {"empty list", 0, 0, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListViewGeometry g = reportGeometry(c.count, c.top);
        EXPECT_EQ(ReportLayout(g).pageTarget(c.current, c.up), c.target);
    }
}

TEST(ListLayoutTest, RowsWrapIntoColumns)
{
    const std::vector<RowRectCase> cases = {
        {"first row", listGeometry(23, 0), 0, QRect(0, 0, 100, 20)},
        {"bottom of the first column", listGeometry(23, 0), 4, QRect(0, 80, 100, 20)},
        {"wraps to the second column", listGeometry(23, 0), 5, QRect(100, 0, 100, 20)},
        {"third column, partly visible", listGeometry(23, 0), 12, QRect(200, 40, 100, 20)},
        {"fourth column, out of view", listGeometry(23, 0), 15, QRect()},
        {"scrolled two columns", listGeometry(23, 2), 10, QRect(0, 0, 100, 20)},
        {"left of the view", listGeometry(23, 2), 9, QRect()},
        {"one row a column, last of 2^31-1", listGeometry(kMax, kMax - 2, QSize(250, 10)), kMax - 1,
         QRect(100, 0, 100, 20)},
    };
    for (const RowRectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListLayout layout(c.geometry);
        EXPECT_EQ(layout.rowRect(c.row), c.rect);
    }
}

TEST(ListLayoutTest, RowAtFindsTheRowInItsColumn)
{
    const std::vector<RowAtCase> cases = {
        {"second column, second row", listGeometry(23, 0), {150, 30}, 6},
        {"below the last whole row of a column", listGeometry(23, 0), {10, 101}, -1},
        {"past the last row", listGeometry(13, 0), {210, 60}, -1},
        {"right of the viewport", listGeometry(23, 0), {260, 10}, -1},
        {"scrolled", listGeometry(23, 3), {10, 10}, 15},
        {"last of 2^31-1", listGeometry(kMax, kMax - 2, QSize(250, 10)), {150, 5}, kMax - 1},
    };
    for (const RowAtCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListLayout layout(c.geometry);
        EXPECT_EQ(layout.rowAt(c.pos), c.row);
    }
}

TEST(ListLayoutTest, ColumnsDoNotOverflowAt2To31)
{
    struct Case {
        std::string name;
        ListViewGeometry geometry;
        int columns;
        int maxFirstColumn;
    };
    const std::vector<Case> cases = {
        {"empty", listGeometry(0, 0), 0, 0},
        {"23 rows", listGeometry(23, 0), 5, 3},
        {"2^31-1 rows of 5", listGeometry(kMax, 0), 429496730, 429496728},
        {"2^31-1 rows of 1", listGeometry(kMax, 0, QSize(250, 10)), kMax, kMax - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListLayout layout(c.geometry);
        EXPECT_EQ(layout.columnCount(), c.columns);
        EXPECT_EQ(layout.horizontalRange().maximum, c.maxFirstColumn);
        EXPECT_EQ(layout.verticalRange().maximum, 0);
    }
    const ListViewGeometry end = listGeometry(kMax, kMax - 2, QSize(250, 10));
    ListLayout layout(end);
    EXPECT_EQ(layout.topRow(), kMax - 2);
    EXPECT_EQ(layout.visibleRows(), std::make_pair(kMax - 2, kMax));
    EXPECT_EQ(layout.rangeRect(0, kMax), QRect(0, 0, 200, 10)) << "the two last columns";
}

TEST(ListLayoutTest, VisibleRowsAndScrollingByColumns)
{
    const ListViewGeometry g = listGeometry(23, 3);
    ListLayout layout(g);
    EXPECT_EQ(layout.topRow(), 15);
    EXPECT_EQ(layout.visibleRows(), std::make_pair(15, 23));
    EXPECT_EQ(layout.wholeRows(), std::make_pair(15, 23));
    EXPECT_EQ(layout.rangeRect(17, 18), QRect(0, 40, 100, 20));
    EXPECT_EQ(layout.rangeRect(14, 21), QRect(0, 0, 200, 100)) << "across columns: their whole height";

    const ListViewGeometry start = listGeometry(23, 0);
    EXPECT_EQ(ListLayout(start).scrollValuesFor(12).horizontal, 1) << "third column: one to the right";
    EXPECT_EQ(ListLayout(start).scrollValuesFor(7).horizontal, 0) << "in view";
    EXPECT_EQ(ListLayout(g).scrollValuesFor(0).horizontal, 0);
    EXPECT_EQ(ListLayout(start).pageTarget(0, false), 9) << "the last row of the whole columns";
}

TEST(ListLayoutTest, OnlyTheCaptionColumnHasCells)
{
    const ListViewGeometry g = listGeometry(23, 0);
    ListLayout layout(g);
    EXPECT_EQ(layout.cellRect(6, 0), QRect(100, 20, 100, 20)) << "the whole row";
    EXPECT_TRUE(layout.cellRect(6, 1).isEmpty());
    EXPECT_TRUE(layout.cellRect(15, 0).isEmpty()) << "out of view";
}
