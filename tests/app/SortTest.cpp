#include "MainFormFixture.h"

using HeaderSort = MainFormTest;

namespace {

std::vector<std::string> sortedAsText(std::vector<std::string> texts, bool ascending)
{
    std::stable_sort(texts.begin(), texts.end());
    if (!ascending)
        std::reverse(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST_F(HeaderSort, CaptionColumnSortsAsTextAndReversesOnTheNextClick)
{
    populate("150");
    const auto filled = captions(form->ListView1);

    clickHeader(left(), 0);
    auto sorted = captions(form->ListView1);
    EXPECT_EQ(sorted, sortedAsText(filled, true));
    EXPECT_EQ((std::vector<std::string>(sorted.begin(), sorted.begin() + 5)),
              (std::vector<std::string>{"0", "1", "10", "100", "101"}));
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{1, -1, -1, -1}));

    clickHeader(left(), 0);
    EXPECT_EQ(captions(form->ListView1), sortedAsText(filled, false));
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{0, -1, -1, -1}));

    // The down arrow counts as unsorted: the next click sorts ascending again.
    clickHeader(left(), 0);
    EXPECT_EQ(captions(form->ListView1), sortedAsText(filled, true));
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{1, -1, -1, -1}));
    EXPECT_EQ(paintedRows(left()).begin()->second.first(), "0");
}

TEST_F(HeaderSort, AnotherColumnMovesTheArrowAndSortsBySubItem)
{
    populate("20");
    clickHeader(left(), 0);
    clickHeader(left(), 1);
    EXPECT_EQ(columnImages(form->ListView1), (std::vector<int>{-1, 1, -1, -1}));
    const auto byFirstSubItem = captions(form->ListView1, 1);
    EXPECT_EQ(byFirstSubItem, sortedAsText(byFirstSubItem, true));
    const auto position = [&](const std::string& text) {
        return std::find(byFirstSubItem.begin(), byFirstSubItem.end(), text) - byFirstSubItem.begin();
    };
    EXPECT_LT(position("SubItem0_10"), position("SubItem0_9"));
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
    clickHeader(left(), 0);
    EXPECT_EQ(form->ListView1->Items()->Item(0)->Caption(), "9");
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

    clickHeader(left(), 0);
    const auto sorted = captions(form->ListView1);
    const auto at = std::find(sorted.begin(), sorted.end(), "5a") - sorted.begin();
    EXPECT_EQ(sorted[static_cast<size_t>(at - 1)], "5");
    EXPECT_EQ(sorted[static_cast<size_t>(at + 1)], "6");
    EXPECT_EQ(form->ListView1->Selected(), form->ListView1->Items()->Item(static_cast<int>(at)))
        << "the selected item stays selected";
}
