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
    // The number is written once, into the caption; each sub-item is its prefix followed by the
    // caption's digits. Nothing is built on the way, so the row's path holds no buffer of its own.
    item.SetImageIndex(-1);
    item.SetCaptionNumber(n);
    const std::string_view digits = item.Caption();
    for (const std::string_view prefix : subItemPrefixes)
        item.SubItems()->Add(prefix, digits);
}
