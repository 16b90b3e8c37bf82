#pragma once

#include "AnsiString.h"
#include "ListItems.h"

#include <array>
#include <cstdint>
#include <string_view>

// The sub-items' texts before the number, in their order.
inline constexpr std::string_view TestRowSubItemPrefixes[] = {"SubItem0_", "SubItem1_", "SubItem2_"};

// The content of generated row n: what the stored fill and the owner-data list both show.
struct TestRow {
    int32_t ImageIndex;                 // -1: no image in front of the caption
    AnsiString Caption;                 // n in decimal
    std::array<AnsiString, 3> SubItems; // "SubItem0_n", "SubItem1_n", "SubItem2_n"
};

// Row n (n >= 0). Pure: every call builds the four texts anew.
TestRow MakeTestRow(int32_t n);

// Puts row n into item, the one way both lists do it: the image index, then the caption, then the
// three sub-items appended in order. The item's sub-item list must start empty.
//
// Always inline: where it follows TListItems::Add, as in a fill, the compiler sees the item just
// made and drops the tests its fields already answer, and the loop makes no call a row (inside a
// larger function the compiler's own measure finds it too large to inline). Through a RowWriter:
// a new item's room is checked once and its counts are stored once. Four conversions of n, each
// written straight into the item's own room: nothing is built on the way, and nothing just
// written is read back.
[[gnu::always_inline]] inline void PutTestRow(TListItem& item, int32_t n)
{
    TListItem::RowWriter row(item);
    row.SetImageIndex(-1);
    row.SetCaptionNumber(n);
    row.AddSubItemNumbered(TestRowSubItemPrefixes[0], n);
    row.AddSubItemNumbered(TestRowSubItemPrefixes[1], n);
    row.AddSubItemNumbered(TestRowSubItemPrefixes[2], n);
}
