#include "ExpectedRowStrings.h"

#include <charconv>

std::vector<std::string> expectedRowStrings(int row)
{
    const std::string n = std::to_string(row);
    return {n, "SubItem0_" + n, "SubItem1_" + n, "SubItem2_" + n};
}

int generatedRowOfSubItems(const std::vector<std::string>& subItems)
{
    // The number comes from the first sub-item; all three must then be that row's.
    const std::string prefix = "SubItem0_";
    if (subItems.empty() || !subItems[0].starts_with(prefix))
        return -1;
    const char* first = subItems[0].data() + prefix.size();
    const char* last = subItems[0].data() + subItems[0].size();
    int row = -1;
    const auto [end, error] = std::from_chars(first, last, row);
    if (error != std::errc() || end != last || row < 0)
        return -1;
    const std::vector<std::string> expected = expectedRowStrings(row);
    return std::vector<std::string>(expected.begin() + 1, expected.end()) == subItems ? row : -1;
}
