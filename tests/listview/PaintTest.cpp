// What the control paints (what it asks the source for), for small and huge counts, under redraw
// suspension and count changes, and the texts it keeps from paint to paint.

#include "ListViewFixture.h"

#include <QHeaderView>
#include <QImage>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>

#include <algorithm>
#include <string>

namespace {

using Rows = std::vector<int>;

// The view of the tests that count the rows a paint asks for (showWholeRows()): ten whole rows and
// half of an eleventh.
constexpr int kWholeRows = 10;
constexpr int kRowsInView = 11;

Rows rowRange(int first, int end)
{
    Rows rows;
    for (int row = first; row < end; ++row)
        rows.push_back(row);
    return rows;
}

bool isUniform(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

} // namespace

using ListViewPaintTest = ListViewFixture;

TEST_F(ListViewPaintTest, PaintAsksForTheVisibleRowsOnly)
{
    struct Case {
        std::string name;
        int count;
        int scrollTo; // -1: stay at the top
    };
    const std::vector<Case> cases = {
        {"fewer rows than fit", 5, -1},
        {"a hundred rows", 100, -1},
        {"ten million, in the middle", 10'000'000, 5'000'000},
        {"ten million, at the end", 10'000'000, 9'999'999},
        {"2^31-1, at the start", INT_MAX, -1},
        {"2^31-1, at the end", INT_MAX, INT_MAX - 1},
    };
    showWholeRows(kWholeRows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setItemCount(0);
        control->setItemCount(c.count);
        if (c.scrollTo >= 0)
            control->scrollToRow(c.scrollTo);
        const int top = control->topRow();
        const int end = static_cast<int>(std::min<qint64>(c.count, qint64(top) + kRowsInView));
        EXPECT_EQ(paintAll(), rowRange(top, end));
        if (c.scrollTo >= 0) {
            EXPECT_LT(c.scrollTo, end);
        }
    }
}

TEST_F(ListViewPaintTest, EndOf2To31MinusOneShowsTheLastRow)
{
    const int whole = control->viewport()->height() / control->rowHeightPx();
    const int last = INT_MAX - 1; // 2147483646
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "End key" : "scrollToRow");
        control->setItemCount(0);
        control->setItemCount(INT_MAX);
        if (byKey)
            QTest::keyClick(control, Qt::Key_End);
        else
            control->scrollToRow(last);
        EXPECT_EQ(control->topRow(), INT_MAX - whole);
        EXPECT_EQ(control->verticalScrollBar()->value(), INT_MAX - whole);
        EXPECT_EQ(control->verticalScrollBar()->maximum(), INT_MAX - whole);
        EXPECT_EQ(control->rowAt(pointInRow(whole - 1)), last);
        const QRect lastRect = control->rowRect(last);
        EXPECT_FALSE(lastRect.isEmpty());
        EXPECT_LE(lastRect.bottom(), control->viewport()->height() - 1) << "wholly in view";
        EXPECT_EQ(control->rowAt(pointInRow(whole)), -1) << "nothing below the last row";
        if (byKey) {
            EXPECT_EQ(control->currentRow(), last);
            EXPECT_EQ(control->selectedRow(), last);
        }
        const std::vector<int> painted = [&] {
            paintAll();
            return source.requests;
        }();
        EXPECT_EQ(painted, rowRange(INT_MAX - whole, INT_MAX));
    }
}

TEST_F(ListViewPaintTest, NegativeCountIsAnEmptyList)
{
    control->setItemCount(10);
    QSignalSpy counts(control, &ListViewControl::itemCountChanged);
    control->setItemCount(-5);
    EXPECT_EQ(control->itemCount(), 0);
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 0);
    EXPECT_TRUE(paintAll().empty());
    EXPECT_EQ(control->rowAt(pointInRow(0)), -1);
    EXPECT_TRUE(control->rowRect(0).isEmpty());
    EXPECT_EQ(control->visibleRows(), std::make_pair(0, 0));
    EXPECT_EQ(control->verticalScrollBar()->maximum(), 0);
}

TEST_F(ListViewPaintTest, SuspendedRedrawPaintsNothingUntilTheOutermostResume)
{
    showWholeRows(kWholeRows);
    control->setItemCount(100);
    runPendingPaints();
    const QImage header = control->header()->viewport()->grab().toImage();
    ASSERT_FALSE(isUniform(header)) << "the header shows its captions";

    control->suspendRedraw();
    control->suspendRedraw();
    EXPECT_TRUE(control->isRedrawSuspended());
    control->setItemCount(200);
    control->setColumnCaption(1, QStringLiteral("changed"));
    control->invalidateAll();
    EXPECT_TRUE(paintAll().empty());
    EXPECT_TRUE(isUniform(control->header()->viewport()->grab().toImage())) << "the header paints nothing";

    control->resumeRedraw();
    EXPECT_TRUE(control->isRedrawSuspended());
    runPendingPaints();
    EXPECT_TRUE(source.requests.empty()) << "the inner resume repaints nothing";

    int headerPaints = 0;
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter(&headerPaints);
    control->header()->viewport()->installEventFilter(&counter);

    control->resumeRedraw();
    EXPECT_FALSE(control->isRedrawSuspended());
    EXPECT_TRUE(source.requests.empty()) << "resuming only marks for repainting";
    runPendingPaints();
    EXPECT_EQ(source.requests, rowRange(0, kRowsInView)) << "each row in view once";
    EXPECT_GE(headerPaints, 1) << "the header is repainted too";
    control->header()->viewport()->removeEventFilter(&counter);

    control->resumeRedraw(); // unmatched: no effect
    EXPECT_FALSE(control->isRedrawSuspended());
}

TEST_F(ListViewPaintTest, CountChangesRepaintOnlyWhatTheFlagAllows)
{
    using Repaint = ListViewControl::CountRepaint;
    struct Case {
        std::string name;
        int from;
        int to;
        Repaint repaint;
        Rows painted; // filled below where it depends on the view
    };
    showWholeRows(kWholeRows);
    const int inView = kRowsInView;
    const std::vector<Case> cases = {
        {"append in view: the new row", 3, 4, Repaint::ChangedRows, {3}},
        {"append in view without the flag: all", 3, 4, Repaint::All, rowRange(0, 4)},
        {"append out of view: nothing", 1000, 1001, Repaint::ChangedRows, {}},
        {"append out of view without the flag: the view", 1000, 1001, Repaint::All, rowRange(0, inView)},
        {"remove in view: the rows left stay", 5, 3, Repaint::ChangedRows, {}},
        {"same count without the flag: the view", 50, 50, Repaint::All, rowRange(0, inView)},
        {"same count with the flag: nothing", 50, 50, Repaint::ChangedRows, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setItemCount(c.from);
        runPendingPaints();
        source.clear();
        control->setItemCount(c.to, c.repaint);
        runPendingPaints();
        EXPECT_EQ(source.requests, c.painted);
    }
}

TEST_F(ListViewPaintTest, FillRowByRowPaintsEachRowInViewOnce)
{
    showWholeRows(kWholeRows);
    control->setItemCount(0);
    runPendingPaints();
    source.clear();
    QSignalSpy counts(control, &ListViewControl::itemCountChanged);
    for (int n = 0; n < 1000; ++n)
        control->setItemCount(n + 1, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_EQ(counts.size(), 1000);
    EXPECT_TRUE(source.requests.empty()) << "setting the count paints nothing by itself";
    runPendingPaints();
    EXPECT_EQ(source.requests, rowRange(0, kRowsInView));
    EXPECT_EQ(control->verticalScrollBar()->maximum(), 1000 - kWholeRows);
}

// Appended rows are found below the view without the layout: rows that a scrolled or enlarged
// view shows must still be repainted, and a count listener connected late still hears every change.
TEST_F(ListViewPaintTest, RowsAppendedIntoAScrolledOrEnlargedViewArePainted)
{
    showWholeRows(5);
    control->setItemCount(100);
    control->scrollToRow(99);
    runPendingPaints();
    ASSERT_EQ(control->topRow(), 95);
    source.clear();
    QSignalSpy counts(control, &ListViewControl::itemCountChanged);
    auto painted = [&](int row) {
        runPendingPaints();
        const Rows rows = source.requests;
        source.clear();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    // The half row below the last whole one.
    control->setItemCount(101, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_TRUE(painted(100));
    control->setItemCount(102, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_FALSE(painted(101)) << "row 101 is below the view";

    // Three rows more in view: the top row moves up to keep the end in view, and 102 shows.
    showWholeRows(8);
    ASSERT_EQ(control->topRow(), 94);
    control->setItemCount(103, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_TRUE(painted(102));
    EXPECT_EQ(counts.size(), 3);
}

TEST(ListViewControlFont, MadeWithAFontItMeasuresItsRowsAsWhenGivenItLater)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(23);
    ListViewControl madeWith(font);
    ListViewControl givenLater;
    givenLater.setFont(font);
    EXPECT_EQ(madeWith.font(), font);
    EXPECT_EQ(madeWith.header()->font(), font);
    EXPECT_EQ(madeWith.rowHeightPx(), givenLater.rowHeightPx());
    EXPECT_GT(madeWith.rowHeightPx(), ListViewControl().rowHeightPx()) << "a bigger font than the default";
}

TEST_F(ListViewPaintTest, DeferredScrollBarRangeIsRightWhenLookedAt)
{
    const int whole = control->viewport()->height() / control->rowHeightPx();
    struct Case {
        std::string name;
        std::function<void()> look;
    };
    const std::vector<Case> cases = {
        {"topRow", [&] { (void)control->topRow(); }},
        {"rowAt", [&] { (void)control->rowAt(pointInRow(0)); }},
        {"visibleRows", [&] { (void)control->visibleRows(); }},
        {"scrollToRow", [&] { control->scrollToRow(0); }},
        {"the event loop", [] { QCoreApplication::processEvents(); }},
        {"a key", [&] { QTest::keyClick(control, Qt::Key_Home); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setItemCount(0);
        for (int n = 0; n < 500; ++n)
            control->setItemCount(n + 1, ListViewControl::CountRepaint::ChangedRows);
        c.look();
        EXPECT_EQ(control->verticalScrollBar()->maximum(), 500 - whole);
    }
}

TEST_F(ListViewPaintTest, ShrinkingBelowTheTopRowScrollsUpAtOnce)
{
    control->setItemCount(1000);
    control->scrollToRow(999);
    ASSERT_GT(control->verticalScrollBar()->value(), 0);
    control->setItemCount(5, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_EQ(control->verticalScrollBar()->value(), 0);
    EXPECT_EQ(control->topRow(), 0);
    EXPECT_EQ(paintAll(), rowRange(0, 5));
}

TEST_F(ListViewPaintTest, ShrinkingDropsSelectionAndFocusBeyondTheEnd)
{
    struct Case {
        std::string name;
        int row;
        int newCount;
        int expected;
    };
    const std::vector<Case> cases = {
        {"beyond the end", 4, 3, -1},
        {"the last row left", 2, 3, 2},
        {"to empty", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->setItemCount(10);
        control->setCurrentRow(c.row);
        control->setSelectedRow(c.row);
        QSignalSpy selected(control, &ListViewControl::selectedRowChanged);
        QSignalSpy current(control, &ListViewControl::currentRowChanged);
        control->setItemCount(c.newCount, ListViewControl::CountRepaint::ChangedRows);
        EXPECT_EQ(control->selectedRow(), c.expected);
        EXPECT_EQ(control->currentRow(), c.expected);
        const int changes = c.expected == c.row ? 0 : 1;
        EXPECT_EQ(selected.size(), changes);
        EXPECT_EQ(current.size(), changes);
    }
}

TEST_F(ListViewPaintTest, CountHintIsBoundedAndForwarded)
{
    struct Case {
        int hint;
        int reserved;
    };
    for (const Case& c : std::vector<Case>{{-5, 0}, {0, 0}, {1000, 1000}, {1 << 22, 1 << 22}, {INT_MAX, 1 << 22}}) {
        SCOPED_TRACE(c.hint);
        source.clear();
        control->setItemCountHint(c.hint);
        EXPECT_EQ(source.reserved, std::vector<int>{c.reserved});
    }
    EXPECT_EQ(control->itemCount(), 0) << "a hint is no count";
    control->setSource(nullptr);
    control->setItemCountHint(100); // no source: nothing to tell
}

TEST_F(ListViewPaintTest, InvalidateRowRepaintsThatRowOnly)
{
    control->setItemCount(100);
    runPendingPaints();
    source.clear();
    control->invalidateRow(2);
    control->invalidateRow(500); // out of view
    control->invalidateRow(-1);
    runPendingPaints();
    EXPECT_EQ(source.requests, Rows{2});
}

TEST_F(ListViewPaintTest, ListStylePaintsColumnZeroOfTheRowsInView)
{
    control->setItemCount(INT_MAX);
    control->setViewStyle(ListViewControl::ViewStyle::List);
    EXPECT_FALSE(control->header()->isVisible());
    const int rowsPerColumn = control->viewport()->height() / control->rowHeightPx();
    const int columnsInView =
        (control->viewport()->width() + control->listColumnWidthPx() - 1) / control->listColumnWidthPx();
    const Rows painted = paintAll();
    EXPECT_EQ(painted, rowRange(0, rowsPerColumn * columnsInView));

    QTest::keyClick(control, Qt::Key_End);
    EXPECT_EQ(control->currentRow(), INT_MAX - 1);
    const QRect last = control->rowRect(INT_MAX - 1);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_TRUE(control->viewport()->rect().contains(last.center()));
    EXPECT_EQ(control->rowAt(last.center()), INT_MAX - 1);
    const int lastColumn = (INT_MAX - 1) / rowsPerColumn;
    const int wholeColumns = control->viewport()->width() / control->listColumnWidthPx();
    EXPECT_EQ(control->horizontalScrollBar()->value(), lastColumn - wholeColumns + 1);
}

// A source whose chosen row fails (as memory running out would), or shows no texts.
class FailingRowSource : public CountingSource {
public:
    enum class Row { Throws, Empty };

    FailingRowSource(ListViewControl* control, int failingRow, Row how)
        : m_control(control), m_failingRow(failingRow), m_how(how) {}

    void row(int index, ListViewRow& out) override
    {
        if (index == m_failingRow && m_how == Row::Empty)
            return;
        CountingSource::row(index, out);
        // Half made: what the row got before it failed must not show.
        if (index == m_failingRow && m_how == Row::Throws)
            throw std::bad_alloc();
    }
    void eventFailed(std::exception_ptr error) override
    {
        failures.push_back({error != nullptr, m_control->viewport()->paintingActive()});
    }

    struct Failure {
        bool hasError;
        bool whilePainting;
    };
    std::vector<Failure> failures;

private:
    ListViewControl* m_control;
    int m_failingRow;
    Row m_how;
};

TEST_F(ListViewPaintTest, ARowWhoseCellsFailIsDrawnWithoutTextsAndReportedOnceAfterThePaint)
{
    control->setItemCount(20);
    control->clearFocus();
    runPendingPaints();
    const auto paintWith = [&](FailingRowSource::Row how) {
        FailingRowSource failing(control, 3, how);
        control->setSource(&failing);
        runPendingPaints();
        failing.failures.clear();
        const QImage image = control->viewport()->grab().toImage();
        control->setSource(&source);
        return std::pair(image, failing.failures);
    };
    const auto [thrown, failures] = paintWith(FailingRowSource::Row::Throws);
    const auto [empty, none] = paintWith(FailingRowSource::Row::Empty);
    EXPECT_EQ(thrown, empty) << "the failing row looks like a row without texts; the others are whole";
    ASSERT_EQ(failures.size(), 1u) << "one report for the paint";
    EXPECT_TRUE(failures[0].hasError);
    EXPECT_FALSE(failures[0].whilePainting) << "reported after the painter has ended";
    EXPECT_TRUE(none.empty());
}

// The texts kept from paint to paint follow every change of what is painted: after each change
// the control shows what it shows when the style draws every text anew (a proxy of Fusion, which
// the control does not draw cells for itself).
TEST_F(ListViewPaintTest, KeptTextsFollowEveryChangeOfTheView)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
    ASSERT_TRUE(fusion) << "no Fusion style";
    QProxyStyle styleDrawn(QStyleFactory::create("fusion")); // owns its base
    control->setStyle(fusion.get());
    control->setItemCount(1000);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"captions changed, the rows the same",
         [&] {
             source.captions = {"a", "Row 1", "SubItem0_123456789", "Row 0"};
             control->invalidateAll();
         }},
        {"a column narrowed", [&] { control->setColumnWidth(1, 30); }},
        {"a column widened", [&] { control->setColumnWidth(1, 120); }},
        {"a bigger font",
         [&] {
             QFont font = control->font();
             font.setPointSize(font.pointSize() + 3);
             control->setFont(font);
         }},
        {"another text colour",
         [&] {
             QPalette palette = control->palette();
             palette.setColor(QPalette::Text, Qt::darkRed);
             control->setPalette(palette);
         }},
        {"a row selected and focused",
         [&] {
             control->setSelectedRow(2);
             control->setCurrentRow(2);
         }},
        {"the selection moved",
         [&] {
             control->setSelectedRow(3);
             control->setCurrentRow(3);
         }},
        {"the focus elsewhere", [&] { elsewhere->setFocus(); }},
        {"fewer rows", [&] { control->setItemCount(2); }},
        {"at the end of 2^31-1 rows",
         [&] {
             control->setItemCount(INT_MAX);
             control->scrollToRow(INT_MAX - 1);
         }},
        {"right to left", [&] { control->setLayoutDirection(Qt::RightToLeft); }},
        {"back to left to right, at the top",
         [&] {
             control->setLayoutDirection(Qt::LeftToRight);
             control->scrollToRow(0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        paintAll(); // what the view showed before is kept
        change.apply();
        runPendingPaints();
        const QImage kept = control->viewport()->grab().toImage();
        control->setStyle(&styleDrawn);
        runPendingPaints();
        const QImage drawnAnew = control->viewport()->grab().toImage();
        control->setStyle(fusion.get());
        EXPECT_EQ(kept, drawnAnew);
    }
    control->setStyle(nullptr);
}
