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
    // The number is written once into a buffer, behind room for a sub-item's prefix: the caption
    // is the number alone, each sub-item its prefix put in front. Only the caption becomes an
    // AnsiString; the sub-items are stored from the buffer.
    constexpr size_t prefixLength = 9; // "SubItemK_"
    char text[prefixLength + 11];      // and at most 11 characters of a 32-bit number
    const char* digits = text + prefixLength;
    const char* end = std::to_chars(text + prefixLength, text + sizeof text, n).ptr;
    item.SetImageIndex(-1);
    item.SetCaption(AnsiString(digits, end));
    for (const char* prefix : subItemPrefixes) {
        std::memcpy(text, prefix, prefixLength);
        item.SubItems()->Add(std::string_view(text, static_cast<size_t>(end - text)));
    }
}
