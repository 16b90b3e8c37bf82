#include "AnsiString.h"
#include "Collate.h"
#include "Exception.h"
#include "StrToInt.h"
#include "StringList.h"
#include "Ticks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

TEST(IntToStr, WritesPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1000000), "1000000");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

TEST(StringList, AppendsAndReadsByPosition)
{
    TStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("b"), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "a");
    EXPECT_EQ(list.Strings(1), "b");
}

TEST(StringList, PositionOutsideRaisesListError)
{
    TStringList list;
    list.Add("only");
    for (int index : {-1, 1, INT_MAX, INT_MIN}) {
        try {
            (void)list.Strings(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + IntToStr(index) + ")");
        }
    }
    EXPECT_THROW(list.SetStrings(1, "x"), EStringListError);
    EXPECT_THROW((void)TStringList().Strings(0), EStringListError);
}

TEST(Ticks, ElapsedAcrossTheWrap)
{
    EXPECT_EQ(TicksBetween(100, 150), 50);
    EXPECT_EQ(TicksBetween(0xFFFFFFF0u, 0x10u), 0x20);
    EXPECT_EQ(TicksBetween(0xFFFFFFFFu, 0u), 1);
    EXPECT_EQ(TicksBetween(150, 100), -50);
}

TEST(Ticks, CountsForward)
{
    const uint32_t t0 = GetTickCount();
    EXPECT_GE(TicksBetween(t0, GetTickCount()), 0);
}

struct AtolCase {
    std::string_view text;
    int32_t value;
};

TEST(Atol, TableOfInputs)
{
    const AtolCase cases[] = {
        {"0", 0},
        {"123", 123},
        {"  \t\n42", 42},
        {"+7", 7},
        {"-7", -7},
        {"12abc", 12},
        {"9 10", 9},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+-1", 0},
        {"SubItem0_5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
        {"000000000000000000000012", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::atol(c.text), c.value) << '"' << c.text << '"';
}

TEST(Atol, ReadsNothingPastTheText)
{
    const char buffer[] = "12345";
    EXPECT_EQ(rtl::atol(std::string_view(buffer, 2)), 12);
    EXPECT_EQ(rtl::atol(std::string_view(buffer, 0)), 0);
}

TEST(TryStrToInt, WholeTextOnly)
{
    EXPECT_EQ(TryStrToInt("250"), 250);
    EXPECT_EQ(TryStrToInt("05"), 5);
    EXPECT_EQ(TryStrToInt(" -3 "), -3);
    EXPECT_EQ(TryStrToInt("+3"), 3);
    EXPECT_EQ(TryStrToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(TryStrToInt("2147483647"), INT32_MAX);
    for (std::string_view bad : {"", " ", "-", "abc", "12abc", "1 2", "2147483648", "-2147483649", "0x10"})
        EXPECT_FALSE(TryStrToInt(bad).has_value()) << '"' << bad << '"';
}

TEST(AnsiCompareStr, ReturnsMinusOneZeroOrOne)
{
    EXPECT_EQ(AnsiCompareStr("a", "a"), 0);
    EXPECT_EQ(AnsiCompareStr("", ""), 0);
    EXPECT_EQ(AnsiCompareStr("a", "b"), -1);
    EXPECT_EQ(AnsiCompareStr("b", "a"), 1);
    EXPECT_EQ(AnsiCompareStr("", "a"), -1);
    EXPECT_EQ(AnsiCompareStr("10", "9"), -1);
    EXPECT_EQ(AnsiCompareStr("SubItem0_10", "SubItem0_9"), -1);
    EXPECT_EQ(AnsiCompareStr("abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"), 0);
}

TEST(AnsiCompareStr, CaseMattersAndEveryByteCounts)
{
    EXPECT_NE(AnsiCompareStr("a", "A"), 0);
    EXPECT_EQ(AnsiCompareStr("a", "A"), -AnsiCompareStr("A", "a"));
    using namespace std::string_literals;
    EXPECT_EQ(AnsiCompareStr("a\0b"s, "a\0c"s), -1);
    EXPECT_EQ(AnsiCompareStr("a\0b"s, "a"s), 1);
    EXPECT_EQ(AnsiCompareStr("a\0b"s, "a\0b"s), 0);
}
