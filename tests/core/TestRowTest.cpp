#include "ListItems.h"
#include "TestRow.h"

#include <gtest/gtest.h>

#include <string>

struct RowCase {
    int32_t n;
    const char* caption;
    const char* subItem0;
    const char* subItem2;
};

// What the program puts into an item for row n, at the edges of the digit counts, where the texts
// stop fitting inline (from 1000000 on), and at the largest count.
TEST(TestRow, CaptionAndSubItemsForRow)
{
    const RowCase cases[] = {
        {0, "0", "SubItem0_0", "SubItem2_0"},
        {9, "9", "SubItem0_9", "SubItem2_9"},
        {10, "10", "SubItem0_10", "SubItem2_10"},
        {999999, "999999", "SubItem0_999999", "SubItem2_999999"},
        {1000000, "1000000", "SubItem0_1000000", "SubItem2_1000000"},
        {2147483647, "2147483647", "SubItem0_2147483647", "SubItem2_2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TListItems items;
        TListItem* item = items.Add();
        PutTestRow(*item, c.n);
        EXPECT_EQ(item->ImageIndex(), -1);
        EXPECT_EQ(item->Caption(), c.caption);
        ASSERT_EQ(item->SubItems()->Count(), 3);
        EXPECT_EQ(item->SubItems()->Strings(0), c.subItem0);
        EXPECT_EQ(item->SubItems()->Strings(1), std::string("SubItem1_") + c.caption);
        EXPECT_EQ(item->SubItems()->Strings(2), c.subItem2);
    }
}

TEST(TestRow, PutIntoANewItem)
{
    TListItems items;
    TListItem* item = items.Add();
    EXPECT_EQ(item->ImageIndex(), 0);
    EXPECT_EQ(item->Caption(), "");
    EXPECT_EQ(item->SubItems()->Count(), 0);

    PutTestRow(*item, 10);
    const TestRow row = MakeTestRow(10);
    EXPECT_EQ(item->ImageIndex(), row.ImageIndex);
    EXPECT_EQ(item->Caption(), row.Caption);
    ASSERT_EQ(item->SubItems()->Count(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(item->SubItems()->Strings(k), row.SubItems[static_cast<size_t>(k)]);
}

// The item records the order of what was put into it.
class RecordingHost : public TListItemsHost {
public:
    std::vector<std::string> log;
    TListItems* items = nullptr;
    void ItemsCountChanged(int) override {}
    void ItemsOwnerDataCountSet(int) override {}
    void ItemsCountHint(int) override {}
    void ItemChanged(int) override
    {
        TListItem* item = items->At(0);
        log.push_back("image " + IntToStr(item->ImageIndex()) + " caption '" + item->Caption().str() + "' subitems " +
                      IntToStr(item->SubItems()->Count()));
    }
    void ItemsUpdateBegun() override {}
    void ItemsUpdateEnded() override {}
    TListItem* ItemsOwnerDataItem(int) override { return nullptr; }
};

TEST(TestRow, ImageFirstThenCaptionThenSubItems)
{
    RecordingHost host;
    TListItems items(&host);
    host.items = &items;
    PutTestRow(*items.Add(), 3);
    // The host takes the count at once (ItemsCountPending's default), so it hears of every change.
    const std::vector<std::string> expected = {"image -1 caption '' subitems 0", "image -1 caption '3' subitems 0",
                                               "image -1 caption '3' subitems 1", "image -1 caption '3' subitems 2",
                                               "image -1 caption '3' subitems 3"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(items.At(0)->SubItems()->Strings(0), "SubItem0_3");
}
