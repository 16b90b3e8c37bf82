#include "TestRow.h"

#include "ListItems.h"

#include <string_view>

namespace {

constexpr std::string_view subItemPrefixes[] = {"SubItem0_", "SubItem1_", "SubItem2_"};

AnsiString subItemText(std::string_view prefix, int32_t n)
{
    AnsiString text(prefix);
    AppendInt(text, n);
    return text;
}

} // namespace

TestRow MakeTestRow(int32_t n)
{
    return TestRow{-1, IntToStr(n),
                   {subItemText(subItemPrefixes[0], n), subItemText(subItemPrefixes[1], n),
                    subItemText(subItemPrefixes[2], n)}};
}

void PutTestRow(TListItem& item, int32_t n)
{
    // Four conversions of n, each written straight into the item's own room: nothing is built on
    // the way, and nothing just written is read back.
    item.SetImageIndex(-1);
    item.SetCaptionNumber(n);
    TListSubItems* subItems = item.SubItems();
    subItems->AddNumbered(subItemPrefixes[0], n);
    subItems->AddNumbered(subItemPrefixes[1], n);
    subItems->AddNumbered(subItemPrefixes[2], n);
}
