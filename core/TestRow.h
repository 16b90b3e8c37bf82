#pragma once

#include "AnsiString.h"

#include <array>
#include <cstdint>

class TListItem;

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
void PutTestRow(TListItem& item, int32_t n);
