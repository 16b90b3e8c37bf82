#include "AnsiString.h"
#include "Collate.h"
#include "CompactString.h"
#include "DecimalText.h"
#include "Exception.h"
#include "StrToInt.h"
#include "Ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <vector>

TEST(IntToStr, WritesPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(1000000), "1000000");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

// WriteInt against the C++ library: every value below 10^6, each side of every power of ten, and a
// stride through the rest of the range, negatives included; nothing is written past the byte after
// the text, which the NUL takes.
TEST(WriteInt, WritesWhatToCharsWrites)
{
    std::vector<int32_t> values;
    for (int32_t n = 0; n < 1000000; ++n)
        values.push_back(n);
    for (int64_t power = 10; power <= INT32_MAX; power *= 10) {
        for (int64_t n : {power - 1, power, power + 1})
            values.push_back(static_cast<int32_t>(n));
    }
    for (int64_t n = 1000000; n <= INT32_MAX; n += 999983)
        values.push_back(static_cast<int32_t>(n));
    values.insert(values.end(), {INT32_MAX, INT32_MAX - 1, -1, -9, -10, -99999999, -100000000, INT32_MIN});
    for (int32_t n : values) {
        char expected[16];
        const char* const expectedEnd = std::to_chars(expected, expected + sizeof expected, n).ptr;
        char8_t written[16];
        std::fill(std::begin(written), std::end(written), u8'#');
        const char8_t* const end = WriteInt(written, n);
        ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(written), static_cast<size_t>(end - written)),
                  std::string_view(expected, static_cast<size_t>(expectedEnd - expected)));
        ASSERT_EQ(end[1], u8'#') << n;
    }
    char8_t written[16];
    EXPECT_EQ(std::u8string_view(written, WriteUnsigned(written, UINT32_MAX)), u8"4294967295");
}

// Texts around the 19 bytes kept in place, with NULs inside, each written over a text of every other
// length, so every change between the inline and the heap form is taken.
TEST(CompactString, KeepsEveryTextWhateverItReplaces)
{
    using namespace std::string_literals;
    const std::string texts[] = {"", "7", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "SubItem0_99999",
                                 "SubItem0_999999", "SubItem0_1000000", "SubItem2_214748364", "SubItem2_2147483647",
                                 "SubItem2_-2147483648", "a\0b"s, std::string(15, '\0'), std::string(19, '\0'),
                                 std::string(20, '\0') + "x", std::string(3000, 'z')};
    for (const std::string& before : texts) {
        for (const std::string& after : texts) {
            CompactString text(before);
            text.assign(after);
            EXPECT_EQ(text.view(), after);
            EXPECT_EQ(text.str(), after);
            EXPECT_EQ(text.data()[after.size()], '\0') << "no NUL after " << after.size() << " bytes";
            EXPECT_EQ(text.ref().size(), after.size());
            // The same text in two pieces, split at its start, its middle and its end.
            for (const size_t split : {size_t(0), after.size() / 2, after.size()}) {
                CompactString joined(before);
                joined.assign(std::string_view(after).substr(0, split), std::string_view(after).substr(split));
                EXPECT_EQ(joined.view(), after) << "split at " << split;
                EXPECT_EQ(joined.data()[after.size()], '\0');
            }
        }
    }
}

TEST(CompactString, CopiesMovesAndAssignsItsOwnText)
{
    for (const std::string& original : {std::string("abc"), std::string("short"), std::string("twelve chars"),
                                        std::string(40, 'L')}) {
        CompactString text(original);
        CompactString copy(text);
        EXPECT_EQ(copy.view(), original);
        CompactString moved(std::move(copy));
        EXPECT_EQ(moved.view(), original);
        EXPECT_TRUE(copy.empty()); // a moved-from text is left empty
        copy = moved;
        EXPECT_EQ(copy.view(), original);
        text = std::move(moved);
        EXPECT_EQ(text.view(), original);
        // Its own text, whole and in part.
        text.assign(text.view());
        EXPECT_EQ(text.view(), original);
        text.assign(text.view().substr(1));
        EXPECT_EQ(text.view(), original.substr(1));
        // Its own text as either piece of a joined one.
        const std::string part = std::string(text.view());
        text.assign(text.view().substr(0, 2), text.view());
        EXPECT_EQ(text.view(), part.substr(0, 2) + part);
        text.assign("<", text.view().substr(2));
        EXPECT_EQ(text.view(), "<" + part);
        text.clear();
        EXPECT_EQ(text.view(), "");
        EXPECT_EQ(*text.data(), '\0');
    }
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

// Every pair of texts (prefixes, bytes above 0x7f, NULs inside and at the end, lengths around eight)
// gives what strcoll in the user's collation gives, piece by piece between the NULs, whichever way
// the texts are compared.
TEST(AnsiCompareStr, AgreesWithStrcollOfEachPiece)
{
    using namespace std::string_literals;
    const std::string texts[] = {"", "0", "1", "10", "9", "999999", "1000000", "a", "A", "ab", "b", "\x7f", "\x80",
                                 "\xc3\xa9", "\xff", "a\0"s, "a\0b"s, "a\0\xff"s, "\0"s, "\0\0"s, "SubItem0_12",
                                 "1234567", "12345678", "12345679", "123456789", "1234567\0"s, "12345678\xff"};
    const locale_t user = newlocale(LC_COLLATE_MASK, "", locale_t(nullptr));
    const locale_t collation = user ? user : newlocale(LC_COLLATE_MASK, "C", locale_t(nullptr));
    ASSERT_TRUE(collation);
    const auto reference = [collation](const std::string& s1, const std::string& s2) {
        const char* p1 = s1.c_str();
        const char* p2 = s2.c_str();
        for (;;) {
            if (const int result = strcoll_l(p1, p2, collation))
                return (result > 0) - (result < 0);
            p1 += std::strlen(p1);
            p2 += std::strlen(p2);
            if (p1 == s1.c_str() + s1.size() || p2 == s2.c_str() + s2.size())
                return int(p1 != s1.c_str() + s1.size()) - int(p2 != s2.c_str() + s2.size());
            ++p1;
            ++p2;
        }
    };
    for (const std::string& s1 : texts) {
        for (const std::string& s2 : texts)
            EXPECT_EQ(AnsiCompareStr(s1, s2), reference(s1, s2)) << '"' << s1 << "\" \"" << s2 << '"';
    }
    freelocale(collation);
}
