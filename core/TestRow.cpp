#include "TestRow.h"

#include "ListItems.h"

#include <charconv>
#include <cstring>
#include <string_view>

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
    // The sub-items are written into one buffer, the number once and each prefix in front of it,
    // and stored from there: no AnsiString of their own.
    constexpr size_t prefixLength = 9; // "SubItemK_"
    char text[prefixLength + 11];      // and at most 11 characters of a 32-bit number
    const char* end = std::to_chars(text + prefixLength, text + sizeof text, n).ptr;
    for (const char* prefix : subItemPrefixes) {
        std::memcpy(text, prefix, prefixLength);
        item.SubItems()->Add(std::string_view(text, static_cast<size_t>(end - text)));
    }
}
