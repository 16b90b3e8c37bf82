#pragma once

#include <cstdint>

class TListItem;

// Comparison modes, chosen per column by its Tag.
enum TSortKind : int32_t {
    skText = 0,       // the user's collation; also every value other than the two below
    skNumeric = 1,    // the keys' leading integers
    skZeroPadded = 2, // text, with one "0" put in front of the shorter key
};

// The sort request a header click hands to CompareByColumn, by address, as the sort's user parameter.
struct TColumnSortInfo {
    int32_t ColumnIndex; // 0: the caption; k >= 1: sub-item k - 1
    bool Ascending;
    int32_t SortKind;    // a TSortKind, copied from the column's Tag
};

// The list view's sort comparison: negative when Item1 goes before Item2, zero when they are equal,
// positive when it goes after. lParam is the address of a TColumnSortInfo. A key the items lack (or
// any other error of the class library) makes the pair equal.
int CompareByColumn(TListItem* Item1, TListItem* Item2, intptr_t lParam);
