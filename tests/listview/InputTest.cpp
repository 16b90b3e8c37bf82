// Keyboard navigation, incremental search, mouse selection, and how the selection shows.

#include "ListViewFixture.h"

#include <QImage>
#include <QSignalSpy>

#include <string>

using ListViewInputTest = ListViewFixture;

TEST_F(ListViewInputTest, NavigationKeysMoveFocusAndSelectionAndScroll)
{
    showWholeRows(10);
    control->setItemCount(100);
    control->updateScrollBars(); // the cases set the scroll bar directly
    struct Case {
        std::string name;
        int current; // -1: none
        int top;
        Qt::Key key;
        int expected;
        int expectedTop;
    };
    const std::vector<Case> cases = {
        {"Down without a focused row: first row in view", -1, 20, Qt::Key_Down, 20, 20},
        {"Down", 0, 0, Qt::Key_Down, 1, 0},
        {"Down past the bottom scrolls one row", 9, 0, Qt::Key_Down, 10, 1},
        {"Down at the end stays", 99, 90, Qt::Key_Down, 99, 90},
        {"Up at the start stays", 0, 0, Qt::Key_Up, 0, 0},
        {"Up", 10, 5, Qt::Key_Up, 9, 5},
        {"Up past the top scrolls one row", 5, 5, Qt::Key_Up, 4, 4},
        {"Up to a row out of view brings it back", 50, 0, Qt::Key_Up, 49, 40},
        {"PageDown to the bottom of the view", 0, 0, Qt::Key_PageDown, 9, 0},
        {"PageDown from the bottom: a page on", 9, 0, Qt::Key_PageDown, 18, 9},
        {"PageDown near the end: the last row", 95, 90, Qt::Key_PageDown, 99, 90},
        {"PageUp to the top of the view", 18, 9, Qt::Key_PageUp, 9, 9},
        {"PageUp from the top: a page back", 9, 9, Qt::Key_PageUp, 0, 0},
        {"PageUp near the start: the first row", 3, 0, Qt::Key_PageUp, 0, 0},
        {"Home", 50, 45, Qt::Key_Home, 0, 0},
        {"End", 0, 0, Qt::Key_End, 99, 90},
        {"End without a focused row", -1, 0, Qt::Key_End, 99, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setCurrentRow(c.current);
        control->setSelectedRow(c.current);
        control->verticalScrollBar()->setValue(c.top);
        ASSERT_EQ(control->topRow(), c.top);
        QSignalSpy currents(control, &ListViewControl::currentRowChanged);
        QSignalSpy selections(control, &ListViewControl::selectedRowChanged);
        QTest::keyClick(control, c.key);
        EXPECT_EQ(control->currentRow(), c.expected);
        EXPECT_EQ(control->selectedRow(), c.expected);
        EXPECT_EQ(control->topRow(), c.expectedTop);
        const int changes = c.expected == c.current ? 0 : 1;
        EXPECT_EQ(currents.size(), changes) << "signals only on a real change";
        EXPECT_EQ(selections.size(), changes);
    }
}

TEST_F(ListViewInputTest, ListStyleLeftAndRightMoveByAColumn)
{
    const int count = 40;
    control->setViewStyle(ListViewControl::ViewStyle::List);
    control->setItemCount(count);
    runPendingPaints();
    const int rows = control->viewport()->height() / control->rowHeightPx();
    ASSERT_LT(3 * rows, count) << "a short fourth column";
    struct Case {
        std::string name;
        int current;
        Qt::Key key;
        int expected;
    };
    const int last = count - 1;
    const int lastColumnStart = (last / rows) * rows;
    const std::vector<Case> cases = {
        {"Right: same place in the next column", 1, Qt::Key_Right, 1 + rows},
        {"Left: back", 1 + rows, Qt::Key_Left, 1},
        {"Left in the first column stays", 1, Qt::Key_Left, 1},
        {"Right into a shorter last column: its last row", lastColumnStart - 1, Qt::Key_Right,
         lastColumnStart - 1 + rows < count ? lastColumnStart - 1 + rows : last},
        {"Right in the last column stays", last, Qt::Key_Right, last},
        {"Down wraps into the next column", rows - 1, Qt::Key_Down, rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setCurrentRow(c.current);
        QTest::keyClick(control, c.key);
        EXPECT_EQ(control->currentRow(), c.expected);
        EXPECT_FALSE(control->rowRect(c.expected).isEmpty()) << "scrolled into view";
    }
}

TEST_F(ListViewInputTest, TypedKeysSearchThroughTheSource)
{
    source.captions = {"apple", "banana", "Berry", "blueberry", "cherry", "beta"};
    source.searchable = true;
    control->setItemCount(6);
    control->setCurrentRow(0);

    QTest::keyClick(control, Qt::Key_B);
    QTest::keyClick(control, Qt::Key_E);
    const std::vector<std::pair<int, QString>> joined = {{1, "b"}, {1, "be"}};
    EXPECT_EQ(source.searches, joined) << "a new search starts after the current row; typing on extends it";
    EXPECT_EQ(control->currentRow(), 2);
    EXPECT_EQ(control->selectedRow(), 2);

    QTest::qWait(1100); // more than a second: the next key starts anew
    source.searches.clear();
    QTest::keyClick(control, Qt::Key_B);
    const std::vector<std::pair<int, QString>> fresh = {{3, "b"}};
    EXPECT_EQ(source.searches, fresh);
    EXPECT_EQ(control->currentRow(), 3);

    QTest::qWait(1100);
    control->setCurrentRow(5);
    source.searches.clear();
    QTest::keyClick(control, Qt::Key_A);
    const std::vector<std::pair<int, QString>> wrapped = {{0, "a"}};
    EXPECT_EQ(source.searches, wrapped) << "past the last row it wraps to the first";
    EXPECT_EQ(control->currentRow(), 0);

    QTest::qWait(1100);
    source.searches.clear();
    QTest::keyClick(control, Qt::Key_Z);
    EXPECT_EQ(source.searches.size(), 1u);
    EXPECT_EQ(control->currentRow(), 0) << "no match keeps the focus";
}

TEST_F(ListViewInputTest, OwnerDataSearchAsksOncePerKeyAndBuildsNoRows)
{
    source.searchable = false; // answers -1 at once, as an owner-data source does
    control->setItemCount(INT_MAX);
    control->setCurrentRow(7);
    runPendingPaints();
    source.clear();
    QTest::keyClicks(control, QStringLiteral("12"));
    runPendingPaints();
    const std::vector<std::pair<int, QString>> asked = {{8, "1"}, {7, "12"}};
    EXPECT_EQ(source.searches, asked);
    EXPECT_TRUE(source.requests.empty()) << "the control walks no rows itself";
    EXPECT_EQ(control->currentRow(), 7);
}

TEST_F(ListViewInputTest, MousePressSelectsTheRowAndEmptySpaceDeselects)
{
    control->setItemCount(5);
    QSignalSpy selections(control, &ListViewControl::selectedRowChanged);
    elsewhere->setFocus();
    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(3));
    EXPECT_EQ(control->selectedRow(), 3);
    EXPECT_EQ(control->currentRow(), 3);
    EXPECT_TRUE(control->hasFocus());
    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(3));
    EXPECT_EQ(selections.size(), 1) << "the same row again is no change";

    QTest::mouseClick(control->viewport(), Qt::RightButton, {}, pointInRow(1));
    EXPECT_EQ(control->selectedRow(), 1);

    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(8));
    EXPECT_EQ(control->selectedRow(), -1) << "below the last row";
    EXPECT_EQ(control->currentRow(), 1) << "the focused row stays";
}

TEST_F(ListViewInputTest, SelectionShowsOnlyWithTheFocusUnlessToldOtherwise)
{
    control->setItemCount(5);
    control->setSelectedRow(2);
    control->setCurrentRow(2);
    const QPalette palette = control->palette();
    const auto highlightedPixels = [&](int row) {
        runPendingPaints();
        const QImage image = control->viewport()->grab().toImage();
        const QRect rect = control->rowRect(row).intersected(image.rect());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == palette.color(QPalette::Active, QPalette::Highlight).rgb()
                    || pixel == palette.color(QPalette::Inactive, QPalette::Highlight).rgb())
                    ++count;
            }
        }
        return count;
    };
    struct Case {
        std::string name;
        bool focused;
        bool hideSelection;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"focused", true, true, true},
        {"without the focus", false, true, false},
        {"without the focus, not hidden", false, false, true},
        {"focused, not hidden", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setHideSelection(c.hideSelection);
        if (c.focused)
            control->setFocus();
        else
            elsewhere->setFocus();
        ASSERT_EQ(control->hasFocus(), c.focused);
        if (c.shown)
            EXPECT_GT(highlightedPixels(2), control->rowRect(2).width()) << "most of the row";
        else
            EXPECT_EQ(highlightedPixels(2), 0);
        EXPECT_EQ(highlightedPixels(1), 0) << "an unselected row";
    }
}
