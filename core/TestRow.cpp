#include "TestRow.h"

#include "ListItems.h"

namespace {

const char* const subItemPrefixes[] = {"SubItem0_", "SubItem1_", "SubItem2_"};

AnsiString subItemText(const char* prefix, int32_t n)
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
    item.SetImageIndex(-1);
    item.SetCaption(IntToStr(n));
    for (const char* prefix : subItemPrefixes)
        item.SubItems()->Add(subItemText(prefix, n));
}
