#include "ListViewFixture.h"

#include "Exception.h"
#include "TestRow.h"

#include <QLineEdit>

#include <climits>

namespace {

// What one OnData call found in the item when it was called.
struct DataCall {
    int index;
    TObject* sender;
    TListItem* item;
    int subItemsOnEntry;
    AnsiString captionOnEntry;
    void* dataOnEntry;
    int imageOnEntry;
};

class OwnerDataListView : public ListViewFixture {
protected:
    // The handler reaches members of this class, which go before the list view does.
    ~OwnerDataListView() override
    {
        if (m_listView)
            m_listView->OnData = nullptr;
    }

    // An owner-data list whose OnData puts the test row, as the program's handler does, and
    // records each call.
    TListView* ownerData(int count)
    {
        TListView* lv = makeListView(true);
        lv->OnData = [this](TObject* sender, TListItem* item) {
            calls.push_back({item->Index(), sender, item, item->SubItems()->Count(), item->Caption(), item->Data(),
                             item->ImageIndex()});
            if (onData)
                onData(item);
            PutTestRow(*item, item->Index());
        };
        lv->Items()->SetCount(count);
        lv->Invalidate();
        settle();
        calls.clear();
        return lv;
    }

    std::vector<int> calledRows() const
    {
        std::vector<int> rows;
        for (const auto& call : calls)
            rows.push_back(call.index);
        return rows;
    }

    std::vector<DataCall> calls;
    std::function<void(TListItem*)> onData; // runs before the test row is put
};

} // namespace

TEST_F(OwnerDataListView, OneOnDataPerVisibleRowPerPaint)
{
    TListView* lv = ownerData(10000);
    const auto visible = visibleRowNumbers();
    ASSERT_GE(visible.size(), 10u);
    for (int paint = 0; paint < 3; ++paint) {
        calls.clear();
        recorder().requests.clear();
        paintNow();
        EXPECT_EQ(calledRows(), visible) << "paint " << paint;
        const auto painted = recorder().rows();
        EXPECT_EQ(painted.size(), visible.size());
        for (int row : visible) {
            ASSERT_TRUE(painted.count(row)) << row;
            EXPECT_EQ(painted.at(row), expectedRowTexts(row));
        }
    }
    for (const auto& request : recorder().requests)
        EXPECT_EQ(request.imageIndex, -1);
    EXPECT_EQ(lv->Items()->Count(), 10000);
}

TEST_F(OwnerDataListView, TheTemporaryItemIsPreparedBeforeEachCall)
{
    TListView* lv = ownerData(100);
    // The handler leaves data and an image behind; the next call must still get an emptied item,
    // with the image as left (it is not asked for).
    onData = [](TListItem* item) {
        item->SetData(item);
        item->SubItems()->Add("left over");
    };
    paintNow();
    ASSERT_GE(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.sender, lv);
        EXPECT_EQ(call.item, calls.front().item) << "one temporary item for every call";
        EXPECT_EQ(call.item, lv->Items()->TempItem());
        EXPECT_EQ(call.subItemsOnEntry, 0) << call.index;
        EXPECT_EQ(call.captionOnEntry, "") << call.index;
        EXPECT_EQ(call.dataOnEntry, nullptr) << call.index;
    }
    // PutTestRow sets -1 before the next call comes.
    EXPECT_EQ(calls[1].imageOnEntry, -1);
    // The shown sub-items are those the last call left: "left over", then the three test texts.
    const auto painted = recorder().rows();
    EXPECT_EQ(painted.at(calls[0].index)[1], "left over");
    EXPECT_EQ(painted.at(calls[0].index)[2], expectedRowTexts(calls[0].index)[1]);
}

TEST_F(OwnerDataListView, ARowAskedForIsBuiltOnceWithAllItsColumns)
{
    ownerData(100);
    ListViewSource* source = control()->source();
    ListViewRow row;
    source->row(7, row);
    EXPECT_EQ(QStringList(row.texts.begin(), row.texts.end()), expectedRowTexts(7));
    EXPECT_EQ(calledRows(), std::vector<int>{7});
    // A reader from outside gets the cells of one row from one build.
    EXPECT_EQ(control()->cell(5, 2).text, "SubItem1_5");
    EXPECT_EQ(control()->cell(5, 0).text, "5");
    EXPECT_EQ(control()->cell(5, 3).text, "SubItem2_5");
    EXPECT_EQ(calledRows(), (std::vector<int>{7, 5}));
    // Until the control hears the rows may have changed.
    control()->invalidateAll();
    EXPECT_EQ(control()->cell(5, 1).text, "SubItem0_5");
    EXPECT_EQ(calledRows(), (std::vector<int>{7, 5, 5}));
}

TEST_F(OwnerDataListView, AColumnBeyondTheSubItemsIsEmpty)
{
    TListView* lv = ownerData(20);
    lv->OnData = [](TObject*, TListItem* item) {
        item->SetCaption("c" + IntToStr(item->Index()));
        item->SubItems()->Add("only");
    };
    paintNow();
    const auto painted = recorder().rows();
    ASSERT_TRUE(painted.count(0));
    EXPECT_EQ(painted.at(0), (QStringList{"c0", "only", "", ""}));
}

TEST_F(OwnerDataListView, TheLargestCountScrollsToItsLastRow)
{
    TListView* lv = ownerData(INT_MAX);
    EXPECT_EQ(lv->Items()->Count(), INT_MAX);
    EXPECT_EQ(control()->itemCount(), INT_MAX);

    control()->scrollToRow(INT_MAX - 1);
    calls.clear();
    paintNow();
    auto painted = recorder().rows();
    ASSERT_TRUE(painted.count(INT_MAX - 1));
    EXPECT_EQ(painted.at(INT_MAX - 1), expectedRowTexts(INT_MAX - 1));
    EXPECT_EQ(calledRows(), visibleRowNumbers());

    // From the top with the End key: the focus lands on the last row and builds it.
    control()->scrollToRow(0);
    control()->setCurrentRow(0);
    settle();
    calls.clear();
    QTest::keyClick(control(), Qt::Key_End);
    EXPECT_EQ(control()->currentRow(), INT_MAX - 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().index, INT_MAX - 1);
    EXPECT_EQ(lv->ItemFocused()->Caption(), "2147483646");
    recorder().requests.clear();
    paintNow();
    painted = recorder().rows();
    ASSERT_TRUE(painted.count(INT_MAX - 1));
    EXPECT_EQ(painted.at(INT_MAX - 1)[0], "2147483646");
}

TEST_F(OwnerDataListView, ANegativeOrZeroCountShowsNoRows)
{
    TListView* lv = ownerData(50);
    for (int count : {-5, 0, INT_MIN}) {
        lv->Items()->SetCount(count);
        lv->Invalidate();
        calls.clear();
        recorder().requests.clear();
        paintNow();
        EXPECT_TRUE(calls.empty()) << count;
        EXPECT_TRUE(recorder().requests.empty()) << count;
        EXPECT_EQ(lv->Items()->Count(), count) << "the count is kept as set";
        EXPECT_EQ(visibleRowNumbers().size(), 0u) << count;
    }
    lv->Items()->SetCount(10000);
    lv->Invalidate();
    paintNow();
    EXPECT_EQ(recorder().rows().at(0), expectedRowTexts(0));
}

TEST_F(OwnerDataListView, SetCountRepaintsNothingByItselfAndInvalidateRepaintsAll)
{
    TListView* lv = ownerData(1000);
    // The count goes to the control every time, with "do not invalidate everything".
    lv->Items()->SetCount(1000);
    runPendingPaints();
    EXPECT_TRUE(calls.empty());
    lv->Items()->SetCount(2000);
    EXPECT_EQ(control()->itemCount(), 2000);
    runPendingPaints();
    EXPECT_TRUE(calls.empty()) << "rows in view did not change";

    lv->Invalidate();
    EXPECT_TRUE(calls.empty()) << "a repaint request paints nothing by itself";
    runPendingPaints();
    EXPECT_EQ(calledRows(), visibleRowNumbers());
}

TEST_F(OwnerDataListView, KeyboardNavigationBuildsTheFocusedRow)
{
    TListView* lv = ownerData(100);
    control()->setCurrentRow(3);
    settle();
    calls.clear();
    QTest::keyClick(control(), Qt::Key_Down);
    EXPECT_EQ(control()->currentRow(), 4);
    ASSERT_FALSE(calls.empty()) << "the focus change itself builds the row, before any paint";
    for (const auto& call : calls)
        EXPECT_EQ(call.index, 4);
    TListItem* focused = lv->ItemFocused();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Index(), 4);
    EXPECT_EQ(focused->Caption(), "4");
    EXPECT_EQ(focused->SubItems()->Count(), 3);
    TListItem* selected = lv->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Index(), 4);
}

TEST_F(OwnerDataListView, AnEditedCaptionLastsUntilTheRowIsBuiltAgain)
{
    TListView* lv = ownerData(30);
    control()->editRow(2);
    ASSERT_TRUE(control()->isEditing());
    control()->editor()->setText("edited");
    QTest::keyClick(control()->editor(), Qt::Key_Return);
    EXPECT_EQ(lv->Items()->TempItem()->Index(), 2);
    EXPECT_EQ(lv->Items()->TempItem()->Caption(), "edited");
    settle();
    lv->Invalidate();
    runPendingPaints();
    EXPECT_EQ(recorder().rows().at(2)[0], "2");
}

TEST_F(OwnerDataListView, ExceptionsInOnDataWhilePaintingAreReportedOnceAfterThePaint)
{
    RecordedEventExceptions errors;
    TListView* lv = ownerData(100);
    onData = [](TListItem* item) {
        item->SetCaption("partial");
        if (item->Index() == 3 || item->Index() == 5)
            throw EListError("row " + IntToStr(item->Index()) + " failed");
    };
    paintNow();
    EXPECT_TRUE(errors.messages.empty()) << "no report inside the paint";
    const auto painted = recorder().rows();
    EXPECT_EQ(painted.at(4), expectedRowTexts(4));
    EXPECT_EQ(painted.at(3), (QStringList{"", "", "", ""})) << "the failed row is drawn without texts";
    EXPECT_EQ(painted.at(5), (QStringList{"", "", "", ""}));
    EXPECT_EQ(calledRows(), visibleRowNumbers()) << "OnData once a row, failed or not";
    runPendingPaints();
    EXPECT_EQ(errors.messages, std::vector<std::string>{"row 3 failed"}) << "one report for the whole paint";

    // While that report is being shown (its box open), paints that fail again report nothing.
    errors.messages.clear();
    SetEventExceptionHandler([&](std::exception_ptr) {
        errors.messages.push_back("reported");
        paintNow();
    });
    paintNow();
    runPendingPaints();
    runPendingPaints();
    EXPECT_EQ(errors.messages, std::vector<std::string>{"reported"});

    // Outside a paint (the program asks for the row) the exception goes to the handler at once,
    // also when it is not of the Exception family.
    RecordedEventExceptions direct;
    lv->OnData = [](TObject*, TListItem*) { throw std::runtime_error("plain"); };
    (void)lv->Items()->Item(0);
    EXPECT_EQ(direct.messages, std::vector<std::string>{"plain"});
}

// Read outside a paint, by an accessibility client or the column measure, a row whose OnData throws
// reads as empty, and the failure is reported after the event.
TEST_F(OwnerDataListView, ARowThatFailsOutsideAPaintReadsEmptyAndIsReportedAfter)
{
    RecordedEventExceptions errors;
    ownerData(100);
    onData = [](TListItem* item) { throw EListError("row " + IntToStr(item->Index()) + " failed"); };
    EXPECT_EQ(control()->cell(7, 2).text, "");
    control()->resizeColumnToContents(1);
    EXPECT_GE(control()->columnWidth(1), 0);
    EXPECT_TRUE(errors.messages.empty()) << "no report inside the event";
    runPendingPaints();
    EXPECT_EQ(errors.messages, std::vector<std::string>{"row 7 failed"});
}

TEST_F(OwnerDataListView, ItemsOfAnOwnerDataList)
{
    TListView* lv = ownerData(10);
    EXPECT_THROW(lv->Items()->Add(), EInvalidOperation);
    EXPECT_THROW(lv->Items()->Item(10), EListError);
    TListItem* item = lv->Items()->Item(6);
    EXPECT_EQ(item, lv->Items()->TempItem());
    EXPECT_EQ(item->Caption(), "6");
    EXPECT_EQ(calledRows(), std::vector<int>{6});
    EXPECT_EQ(control()->source()->findCaption(0, "6"), -1);
    EXPECT_EQ(calledRows(), std::vector<int>{6}) << "no search through built rows";

    lv->SetSelected(item);
    EXPECT_EQ(control()->selectedRow(), 6);
    lv->Items()->Clear();
    EXPECT_EQ(lv->Items()->Count(), 0);
    EXPECT_EQ(control()->itemCount(), 0);
}
