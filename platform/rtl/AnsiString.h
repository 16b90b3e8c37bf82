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

// Appends the decimal text of value to text, without a temporary.
void AppendInt(AnsiString& text, int32_t value);
