#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

// 8-bit text. On Linux the bytes are UTF-8; they become QString only where a control draws them.
using AnsiString = std::string;

// Text read in place, without a copy: the bytes of an AnsiString, of a C string or of a stored
// text, always followed by a NUL byte, so C's string functions may read it. Valid while the text
// it was taken from stays unchanged.
class AnsiStringView {
public:
    AnsiStringView(const AnsiString& text) noexcept : m_data(text.c_str()), m_size(text.size()) {}
    AnsiStringView(const char* text) noexcept : m_data(text), m_size(std::strlen(text)) {}
    // size bytes at data, followed by a NUL byte.
    AnsiStringView(const char* data, size_t size) noexcept : m_data(data), m_size(size) {}

    const char* data() const noexcept { return m_data; }
    const char* c_str() const noexcept { return m_data; }
    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    char operator[](size_t index) const noexcept { return m_data[index]; }
    operator std::string_view() const noexcept { return {m_data, m_size}; }
    // A copy, as reading an AnsiString property gives one.
    operator AnsiString() const { return str(); }
    AnsiString str() const { return AnsiString(m_data, m_size); }

    // Byte order, as std::string compares.
    int compare(std::string_view other) const noexcept { return std::string_view(*this).compare(other); }
    friend bool operator==(AnsiStringView a, AnsiStringView b) noexcept
    {
        return std::string_view(a) == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(AnsiStringView a, AnsiStringView b) noexcept
    {
        return std::string_view(a) <=> std::string_view(b);
    }

private:
    const char* m_data;
    size_t m_size;
};

std::ostream& operator<<(std::ostream& out, AnsiStringView text);

// Decimal text of a signed 32-bit integer, as "%d" writes it: a minus sign for negatives,
// no leading zeros, no digit grouping.
AnsiString IntToStr(int32_t value);

namespace decimal_detail {
// The eight decimal digits of value < 10^8, leading zeros included, as the bytes 0-9 of a word
// whose lowest byte is the first digit: all of them at once, in a few multiplications.
inline uint64_t eightDigits(uint32_t value) noexcept
{
    const uint64_t merged = (value / 10000) | (uint64_t(value % 10000) << 32);
    const uint64_t hundreds = ((merged * 10486) >> 20) & ((uint64_t(0x7f) << 32) | 0x7f);
    const uint64_t pairs = ((merged - 100 * hundreds) << 16) + hundreds;
    uint64_t digits = ((pairs * 103) >> 10) & ((uint64_t(0xf) << 48) | (uint64_t(0xf) << 32) | (uint64_t(0xf) << 16) | 0xf);
    digits += (pairs - 10 * digits) << 8;
    return digits;
}
} // namespace decimal_detail

// Writes the decimal text of value at to, as IntToStr, with no NUL after it, and returns its end.
// It may write up to 11 bytes at to whatever the text's length: the bytes past the end are left
// over. Each digit is written once, by whole words, and nothing is read back.
inline char* WriteInt(char* to, int32_t value) noexcept
{
    uint32_t magnitude = static_cast<uint32_t>(value);
    // Each call converts: the compiler may not fold two conversions of one value into one.
    asm volatile("" : "+r"(magnitude));
    if (value < 0) {
        *to++ = '-';
        magnitude = 0u - magnitude;
    }
    if (magnitude >= 100000000) [[unlikely]] {
        const uint32_t top = magnitude / 100000000; // 1 to 21
        magnitude %= 100000000;
        if (top >= 10)
            *to++ = static_cast<char>('0' + top / 10);
        *to++ = static_cast<char>('0' + top % 10);
        const uint64_t digits = decimal_detail::eightDigits(magnitude) | 0x3030303030303030;
        std::memcpy(to, &digits, 8);
        return to + 8;
    }
    const uint64_t digits = decimal_detail::eightDigits(magnitude);
    // The leading zeros are the lowest zero bytes; 0 itself keeps one digit.
    const int zeros = digits ? __builtin_ctzll(digits) / 8 : 7;
    const uint64_t text = (digits | 0x3030303030303030) >> (8 * zeros);
    std::memcpy(to, &text, 8);
    return to + (8 - zeros);
}

// Appends the decimal text of value to text, without a temporary.
void AppendInt(AnsiString& text, int32_t value);
