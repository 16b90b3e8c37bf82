#include "TestRow.h"

#include <string_view>

namespace {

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
                   {subItemText(TestRowSubItemPrefixes[0], n), subItemText(TestRowSubItemPrefixes[1], n),
                    subItemText(TestRowSubItemPrefixes[2], n)}};
}
