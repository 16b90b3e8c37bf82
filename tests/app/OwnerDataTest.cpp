#include "MainFormFixture.h"

#include <QPaintEvent>

using OwnerData = MainFormTest;

namespace {

// Records the right list's count after each run of the item count's change handler.
class CountWatch {
public:
    explicit CountWatch(TfrmMain* form)
        : m_form(form)
        , m_handler(form->CSpinEdit1->OnChange)
    {
        form->CSpinEdit1->OnChange = [this](TObject* Sender) {
            m_handler(Sender);
            counts.push_back(m_form->ListView2->Items()->Count());
        };
    }
    ~CountWatch() { m_form->CSpinEdit1->OnChange = m_handler; }

    std::vector<int> counts;

private:
    TfrmMain* m_form;
    TNotifyEvent m_handler;
};

} // namespace

TEST_F(OwnerData, ShowsTheItemCountFromTheStartAndKeepsItOverMinimise)
{
    EXPECT_EQ(right()->itemCount(), 10000);
    auto rows = paintedRows(right());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.begin()->second, expectedRowTexts(0));

    form->SetWindowState(wsMinimized);
    QApplication::processEvents();
    form->SetWindowState(wsNormal);
    QApplication::processEvents();
    EXPECT_EQ(right()->itemCount(), 10000);
}

TEST_F(OwnerData, TypingFollowsEveryKeystroke)
{
    CountWatch watch(form);
    typeInto(form->CSpinEdit1, "250");
    EXPECT_EQ(watch.counts, (std::vector<int>{2, 25, 250}));
    EXPECT_EQ(right()->itemCount(), 250);

    typeInto(form->CSpinEdit1, "0");
    EXPECT_TRUE(paintedRows(right()).empty());

    typeInto(form->CSpinEdit1, "10000");
    right()->setFocus();
    QTest::keyClick(right(), Qt::Key_End);
    auto rows = paintedRows(right());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.rbegin()->first, 9999);
    EXPECT_EQ(rows.rbegin()->second, expectedRowTexts(9999));
}

TEST_F(OwnerData, SameValueInOtherTextStillSetsTheCountAndRepaintsAll)
{
    typeInto(form->CSpinEdit1, "5");
    QApplication::processEvents();
    CountWatch watch(form);

    struct PaintWatcher : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } watcher;
    right()->viewport()->installEventFilter(&watcher);
    form->CSpinEdit1->Editor()->home(false);
    QTest::keyClicks(form->CSpinEdit1->Editor(), "0");
    QApplication::processEvents();
    right()->viewport()->removeEventFilter(&watcher);

    EXPECT_EQ(form->CSpinEdit1->Text(), "05");
    EXPECT_EQ(watch.counts, (std::vector<int>{5}));
    EXPECT_TRUE(watcher.painted.contains(right()->viewport()->rect())) << "the whole list is repainted";
}

TEST_F(OwnerData, BadTextPutsZeroBackAndEmptiesTheList)
{
    CountWatch watch(form);
    pasteInto(form->CSpinEdit1, "x");
    EXPECT_EQ(form->CSpinEdit1->Text(), "0");
    // The nested change (for the "0" put back) runs inside the first, and both set 0.
    EXPECT_EQ(watch.counts, (std::vector<int>{0, 0}));
    EXPECT_TRUE(paintedRows(right()).empty());
}

TEST_F(OwnerData, NegativeCountShowsNoRows)
{
    pasteInto(form->CSpinEdit1, "-7");
    EXPECT_EQ(form->ListView2->Items()->Count(), -7);
    EXPECT_EQ(right()->itemCount(), 0);
    EXPECT_TRUE(paintedRows(right()).empty());
    right()->setFocus();
    QTest::keyClick(right(), Qt::Key_End);
    QTest::keyClick(right(), Qt::Key_Down);
    EXPECT_EQ(right()->currentRow(), -1);
}

TEST_F(OwnerData, LargestCountShowsTheLastRowAtOnce)
{
    typeInto(form->CSpinEdit1, "2147483647");
    right()->setFocus();
    QTest::keyClick(right(), Qt::Key_End);
    auto rows = paintedRows(right());
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 20u) << "only the rows in view are built";
    EXPECT_EQ(rows.rbegin()->first, 2147483646);
    EXPECT_EQ(rows.rbegin()->second, expectedRowTexts(2147483646));
}

// Nothing keeps a row from one paint to the next: every paint asks for each row in view once,
// and the handler builds it once. One recorder for all the paints: putting one in place swaps
// the control's source, which makes the control forget whatever it kept.
TEST_F(OwnerData, EachPaintBuildsEachRowOnce)
{
    int calls = 0;
    auto handler = form->ListView2->OnData;
    form->ListView2->OnData = [&](TObject* Sender, TListItem* Item) {
        ++calls;
        handler(Sender, Item);
    };
    {
        RecordingSource recorder(right());
        const auto [first, last] = right()->visibleRows();
        ASSERT_GE(last - first, 10);
        for (int paint = 0; paint < 3; ++paint) {
            SCOPED_TRACE(paint);
            calls = 0;
            recorder.requests.clear();
            right()->viewport()->repaint();
            const auto rows = recorder.rows();
            EXPECT_EQ(rows.size(), static_cast<size_t>(last - first)) << "every row in view asked for";
            EXPECT_EQ(recorder.requests.size(), rows.size()) << "each once";
            EXPECT_EQ(calls, static_cast<int>(rows.size())) << "and each built once";
            if (rows.count(5)) {
                EXPECT_EQ(rows.at(5), expectedRowTexts(5));
            }
        }
    }
    form->ListView2->OnData = handler;
}

TEST_F(OwnerData, HeaderClickChangesNothing)
{
    const auto before = paintedRows(right());
    clickHeader(right(), 0);
    clickHeader(right(), 1);
    EXPECT_EQ(columnImages(form->ListView2), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(right()->itemCount(), 10000);
    EXPECT_EQ(paintedRows(right()), before);
}

TEST_F(OwnerData, EditedCaptionIsGoneWhenTheRowIsBuiltAgain)
{
    right()->setFocus();
    QTest::keyClick(right(), Qt::Key_Home);
    QTest::keyClick(right(), Qt::Key_F2);
    ASSERT_TRUE(right()->isEditing());
    right()->editor()->setText("edited");
    QTest::keyClick(right()->editor(), Qt::Key_Return);
    EXPECT_FALSE(right()->isEditing());
    EXPECT_EQ(paintedRows(right()).at(0), expectedRowTexts(0));
}
