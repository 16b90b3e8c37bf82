// Stored rows whose numbers differ in length, up to the largest a row can have, read back through
// every path that reads a stored row: the items, a paint, the accessible table and header sorts.
#include "AccessibilityFixture.h"

#include "TestRow.h"

TEST_F(Accessibility, RowTextsOfEveryNumberLengthReadTheSameOnEveryPath)
{
    // Out of order, so that every column's sort moves rows.
    const std::vector<int> numbers{2147483647, 10, 1000000, 0, 999999, 9};
    TListItems* items = form->ListView1->Items();
    items->Clear();
    for (int n : numbers)
        PutTestRow(*items->Add(), n);
    QApplication::processEvents();

    EXPECT_EQ(items->MovedOutItems(), 0u) << "every generated row fits its item's own room";
    const auto painted = paintedRows(left());
    for (size_t row = 0; row < numbers.size(); ++row) {
        SCOPED_TRACE(numbers[row]);
        const int i = static_cast<int>(row);
        EXPECT_EQ(items->Item(i)->Caption(), expectedRowStrings(numbers[row])[0]);
        EXPECT_EQ(generatedRowOfSubItems(*items->Item(i)), numbers[row]);
        ASSERT_TRUE(painted.count(i));
        EXPECT_EQ(painted.at(i), expectedRowTexts(numbers[row]));
        EXPECT_EQ(rowThroughTable(left(), i), expectedRowTexts(numbers[row]));
    }

    for (int column = 0; column < kTestRowColumns; ++column) {
        SCOPED_TRACE(column);
        const std::vector<std::string> before = captions(form->ListView1, column);
        clickHeader(left(), column);
        const bool ascending = columnImages(form->ListView1)[static_cast<size_t>(column)] == 1;
        EXPECT_EQ(captions(form->ListView1, column),
                  sortedAsColumn(*form->ListView1->Columns()->Items(column), before, ascending));
        // Each row moved whole.
        for (int i = 0; i < items->Count(); ++i) {
            const int n = generatedRowOfSubItems(*items->Item(i));
            ASSERT_GE(n, 0);
            EXPECT_EQ(items->Item(i)->Caption(), expectedRowStrings(n)[0]);
            EXPECT_EQ(rowThroughTable(left(), i), expectedRowTexts(n));
        }
    }
}
