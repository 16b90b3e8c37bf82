#include "ColumnSort.h"
#include "ListItems.h"
#include "TestRow.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct CompareCase {
    const char* key1;
    const char* key2;
    int32_t sortKind;
    bool ascending;
    int expectedSign; // -1: key1 first, 0: equal, 1: key2 first
};

int sign(int value) { return (value > 0) - (value < 0); }

// Two items whose caption and first sub-item both hold the given keys.
class ComparePair : public testing::Test {
protected:
    TListItems items;
    TListItem* item1 = items.Add();
    TListItem* item2 = items.Add();

    void setKeys(const char* key1, const char* key2)
    {
        item1->SetCaption(key1);
        item1->SubItems()->Add(key1);
        item2->SetCaption(key2);
        item2->SubItems()->Add(key2);
    }

    int compare(int32_t column, bool ascending, int32_t sortKind)
    {
        TColumnSortInfo info{column, ascending, sortKind};
        return CompareByColumn(item1, item2, reinterpret_cast<intptr_t>(&info));
    }

    void checkTable(std::initializer_list<CompareCase> cases)
    {
        for (const auto& c : cases) {
            for (int32_t column : {0, 1}) {
                items.Clear();
                item1 = items.Add();
                item2 = items.Add();
                setKeys(c.key1, c.key2);
                EXPECT_EQ(sign(compare(column, c.ascending, c.sortKind)), c.expectedSign)
                    << c.key1 << " vs " << c.key2 << " kind " << c.sortKind << (c.ascending ? " asc" : " desc")
                    << " column " << column;
            }
        }
    }
};

} // namespace

TEST_F(ComparePair, TextMode)
{
    checkTable({
        {"0", "1", skText, true, -1},
        {"1", "10", skText, true, -1},
        {"10", "100", skText, true, -1},
        {"100", "2", skText, true, -1},
        {"100", "2", skText, false, 1},
        {"SubItem0_10", "SubItem0_9", skText, true, -1},
        {"SubItem0_10", "SubItem0_9", skText, false, 1},
        {"9", "10", 7, true, 1}, // any other kind compares as text
        {"9", "10", -1, true, 1},
        {"same", "same", skText, true, 0},
        {"same", "same", skText, false, 0},
    });
}

TEST_F(ComparePair, NumericMode)
{
    checkTable({
        {"9", "10", skNumeric, true, -1},
        {"9", "10", skNumeric, false, 1},
        {"SubItem0_5", "0", skNumeric, true, 0},
        {"SubItem0_5", "1", skNumeric, true, -1},
        {" 12abc", "12", skNumeric, true, 0},
        {"-5", "3", skNumeric, true, -1},
        // Far apart: a wrapping subtraction would put these the wrong way round.
        {"2000000000", "-2000000000", skNumeric, true, 1},
        {"-2000000000", "2000000000", skNumeric, true, -1},
        {"2000000000", "-2000000000", skNumeric, false, -1},
        {"-2147483648", "2147483647", skNumeric, true, -1},
        {"42", "42", skNumeric, false, 0},
    });
}

TEST_F(ComparePair, ZeroPaddedMode)
{
    checkTable({
        {"9", "10", skZeroPadded, true, -1},  // 09 against 10
        {"10", "9", skZeroPadded, true, 1},   // 10 against 09
        {"9", "10", skZeroPadded, false, 1},
        {"5", "100", skZeroPadded, true, -1}, // 05 against 100
        {"100", "5", skZeroPadded, true, 1},
        {"SubItem0_5", "SubItem0_10", skZeroPadded, true, -1}, // 0SubItem0_5 against SubItem0_10
        {"77", "77", skZeroPadded, true, 0},
    });
}

TEST_F(ComparePair, ZeroPaddedOrdersGeneratedCaptionsNumerically)
{
    for (int32_t n : {0, 9, 99, 999, 12345}) {
        items.Clear();
        item1 = items.Add();
        item2 = items.Add();
        PutTestRow(*item1, n);
        PutTestRow(*item2, n + 1);
        EXPECT_LT(compare(0, true, skZeroPadded), 0) << n;
        EXPECT_GT(compare(0, false, skZeroPadded), 0) << n;
    }
}

TEST_F(ComparePair, MissingSubItemOnEitherSideIsEqual)
{
    setKeys("a", "b");
    for (int32_t kind : {skText, skNumeric, skZeroPadded}) {
        EXPECT_EQ(compare(2, true, kind), 0);
        EXPECT_EQ(compare(-1, true, kind), 0);
        EXPECT_EQ(compare(INT_MIN, true, kind), 0);
        EXPECT_EQ(compare(INT_MAX, false, kind), 0);
    }
    item2->SubItems()->Add("only item2 has a second sub-item");
    EXPECT_EQ(compare(2, true, skText), 0);
    std::swap(item1, item2);
    EXPECT_EQ(compare(2, true, skText), 0);
}

TEST_F(ComparePair, KeysAreLeftUnchanged)
{
    setKeys("5", "100");
    for (int32_t kind : {skText, skNumeric, skZeroPadded}) {
        for (int32_t column : {0, 1}) {
            compare(column, true, kind);
            compare(column, false, kind);
        }
    }
    EXPECT_EQ(item1->Caption(), "5");
    EXPECT_EQ(item1->SubItems()->Strings(0), "5");
    EXPECT_EQ(item2->Caption(), "100");
    EXPECT_EQ(item2->SubItems()->Strings(0), "100");
}
