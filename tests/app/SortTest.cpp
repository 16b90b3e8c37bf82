#include "MainFormFixture.h"

#include "ColumnSort.h"

#include <map>

// Each column sorts by the compare mode its Tag chooses; the expectations follow the form's Tags.
class HeaderSort : public MainFormTest {
protected:
    TListColumn* column(int index) const { return form->ListView1->Columns()->Items(index); }
    std::vector<std::string> sortedBy(int index, std::vector<std::string> texts, bool ascending) const
    {
        return sortedAsColumn(*column(index), std::move(texts), ascending);
    }
};

TEST_F(HeaderSort, CaptionColumnSortsAsTextAndReversesOnTheNextClick)
{
    populate("150");
    const auto filled = captions(form->ListView1);

    clickHeader(left(), 0);
    auto sorted = captions(form->ListView1);
    EXPECT_EQ(sorted, sortedBy(0, filled, true));
    // The first captions of each mode, worked out by hand: the oracle's own check.
    const std::map<int, std::vector<std::string>> firstFive{
        {skText, {"0", "1", "10", "100", "101"}},
        {skNumeric, {"0", "1", "2", "3", "4"}},
        {skZeroPadded, {"0", "1", "2", "3", "4"}},
    };
    if (firstFive.count(column(0)->Tag())) {
        EXPECT_EQ((std::vector<std::string>(sorted.begin(), sorted.begin() + 5)), firstFive.at(column(0)->Tag()));
    }
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{1, -1, -1, -1}));

    clickHeader(left(), 0);
    EXPECT_EQ(captions(form->ListView1), sortedBy(0, filled, false));
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{0, -1, -1, -1}));

    // The down arrow counts as unsorted: the next click sorts ascending again.
    clickHeader(left(), 0);
    EXPECT_EQ(captions(form->ListView1), sortedBy(0, filled, true));
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{1, -1, -1, -1}));
    EXPECT_EQ(paintedRows(left()).begin()->second.first().toStdString(), sortedBy(0, filled, true).front());
}

TEST_F(HeaderSort, AnotherColumnMovesTheArrowAndSortsBySubItem)
{
    populate("20");
    clickHeader(left(), 0);
    const auto before = captions(form->ListView1, 1);
    clickHeader(left(), 1);
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{-1, 1, -1, -1}));
    const auto byFirstSubItem = captions(form->ListView1, 1);
    EXPECT_EQ(byFirstSubItem, sortedBy(1, before, true));
    if (column(1)->Tag() == skText) {
        const auto position = [&](const std::string& text) {
            return std::find(byFirstSubItem.begin(), byFirstSubItem.end(), text) - byFirstSubItem.begin();
        };
        EXPECT_LT(position("SubItem0_10"), position("SubItem0_9")) << "as text, not as numbers";
    }
}

TEST_F(HeaderSort, EmptyListChangesOnlyTheArrows)
{
    clickHeader(left(), 2);
    EXPECT_EQ(form->ListView1->Items()->Count(), 0);
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{-1, -1, 1, -1}));
}

TEST_F(HeaderSort, PopulateAfterASortRefillsInRowOrderAndKeepsTheArrow)
{
    populate("30");
    clickHeader(left(), 0);
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(form->ListView1->Items()->Item(2)->Caption(), "2");
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{1, -1, -1, -1}));
    // The cycle goes on from the arrow shown: descending next.
    const auto filled = captions(form->ListView1);
    clickHeader(left(), 0);
    EXPECT_EQ(form->ListView1->Items()->Item(0)->Caption(), sortedBy(0, filled, false).front());
}

TEST_F(HeaderSort, EditedCaptionTakesPartInTheNextSort)
{
    populate("12");
    left()->setFocus();
    QTest::keyClick(left(), Qt::Key_Home);
    QTest::keyClick(left(), Qt::Key_F2);
    ASSERT_TRUE(left()->isEditing());
    left()->editor()->setText("5a");
    QTest::keyClick(left()->editor(), Qt::Key_Return);
    EXPECT_EQ(form->ListView1->Items()->Item(0)->Caption(), "5a");
    const auto edited = captions(form->ListView1);

    clickHeader(left(), 0);
    const auto sorted = captions(form->ListView1);
    EXPECT_EQ(sorted, sortedBy(0, edited, true));
    const auto at = std::find(sorted.begin(), sorted.end(), "5a") - sorted.begin();
    if (column(0)->Tag() == skText) {
        EXPECT_EQ(sorted[static_cast<size_t>(at - 1)], "5");
        EXPECT_EQ(sorted[static_cast<size_t>(at + 1)], "6");
    }
    EXPECT_EQ(form->ListView1->Selected(), form->ListView1->Items()->Item(static_cast<int>(at)))
        << "the selected item stays selected";
}

// A double-click on a header divider fits the column to the rows in view, in both lists, and sorts
// nothing.
TEST_F(HeaderSort, ADoubleClickOnADividerFitsTheColumnInBothLists)
{
    populate("40");
    typeInto(form->CSpinEdit1, "2147483647");
    right()->scrollToRow(2147483646);
    for (TListView* listView : {form->ListView1, form->ListView2}) {
        SCOPED_TRACE(listView->Name());
        ListViewControl* control = listView->Control();
        const auto [first, end] = control->visibleRows();
        ASSERT_LT(first, end);
        QHeaderView* header = control->header();
        const QPoint divider(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
        const int widestInViewPx = control->fontMetrics().horizontalAdvance(expectedRowTexts(end - 1)[1]);
        EXPECT_GT(listView->Columns()->Items(1)->Width(), widestInViewPx);
        EXPECT_EQ(listView->Columns()->Items(0)->Width(), 50) << "the other columns keep their widths";
        EXPECT_EQ(columnImages(listView), (std::vector<int>{-1, -1, -1, -1}));
    }
    std::vector<std::string> inRowOrder;
    for (int row = 0; row < 40; ++row)
        inRowOrder.push_back(std::to_string(row));
    EXPECT_EQ(captions(form->ListView1), inRowOrder);
}
