#include "ListItems.h"
#include "TestRow.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// Row n written out, at the edges of the digit counts, where the texts stop fitting an item's room
// (from 1000000 on), and at the largest count: what the program puts into a new item, and what
// MakeTestRow makes. The new item starts as Add makes it: image 0, no texts.
TEST(TestRow, CaptionAndSubItemsForRow)
{
    const struct {
        int32_t n;
        std::array<const char*, 4> texts; // the caption, then the sub-items
    } cases[] = {
        {0, {"0", "SubItem0_0", "SubItem1_0", "SubItem2_0"}},
        {9, {"9", "SubItem0_9", "SubItem1_9", "SubItem2_9"}},
        {10, {"10", "SubItem0_10", "SubItem1_10", "SubItem2_10"}},
        {999999, {"999999", "SubItem0_999999", "SubItem1_999999", "SubItem2_999999"}},
        {1000000, {"1000000", "SubItem0_1000000", "SubItem1_1000000", "SubItem2_1000000"}},
        {2147483647, {"2147483647", "SubItem0_2147483647", "SubItem1_2147483647", "SubItem2_2147483647"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts[0]);
        TListItems items;
        TListItem* item = items.Add();
        ASSERT_EQ(item->ImageIndex(), 0);
        ASSERT_EQ(item->Caption(), "");
        ASSERT_EQ(item->SubItems()->Count(), 0);
        PutTestRow(*item, c.n);
        EXPECT_EQ(item->ImageIndex(), -1);
        EXPECT_EQ(item->Caption(), c.texts[0]);
        ASSERT_EQ(item->SubItems()->Count(), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(item->SubItems()->Strings(k), c.texts[static_cast<size_t>(k) + 1]) << k;

        const TestRow row = MakeTestRow(c.n);
        EXPECT_EQ(row.ImageIndex, -1);
        EXPECT_EQ(row.Caption, c.texts[0]);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(row.SubItems[k], c.texts[k + 1]) << k;
    }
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
