#pragma once

// What generated test row n holds, written out here and not taken from the generator, so that the
// tests check it: caption "n", image -1, sub-items "SubItem0_n" to "SubItem2_n". Without Qt, for
// the fuzz targets of the stored rows too.

#include <string>
#include <vector>

// A test row's columns: its caption and three sub-items.
constexpr int kTestRowColumns = 4;

// The image index of every test row: none.
constexpr int kTestRowImageIndex = -1;

// The texts of row n as the program keeps them: the caption, then the sub-items.
std::vector<std::string> expectedRowStrings(int row);

// n when subItems are exactly the sub-items of row n, -1 otherwise.
int generatedRowOfSubItems(const std::vector<std::string>& subItems);

// The same for an item (a TListItem; a template, so that the suites of the control alone need no
// items).
template <class Item>
int generatedRowOfSubItems(const Item& item)
{
    std::vector<std::string> subItems;
    for (int i = 0; i < item.SubItems()->Count(); ++i)
        subItems.push_back(item.SubItems()->Strings(i));
    return generatedRowOfSubItems(subItems);
}
