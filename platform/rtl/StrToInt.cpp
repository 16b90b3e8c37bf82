#include "StrToInt.h"

#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
    int64_t value = 0;   // saturated to just beyond the 32-bit range
    size_t digits = 0;
    size_t end = 0;      // position after the last character read
};

// White space, sign and digits from the front of text.
Parsed parseLeadingInt(std::string_view text)
{
    constexpr int64_t beyond = int64_t(std::numeric_limits<int32_t>::max()) + 2;
    Parsed parsed;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++parsed.digits) {
        if (magnitude < beyond)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    parsed.value = negative ? -magnitude : magnitude;
    parsed.end = i;
    return parsed;
}

bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

} // namespace

int32_t rtl::atol(std::string_view text)
{
    const int64_t value = parseLeadingInt(text).value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::optional<int32_t> TryStrToInt(std::string_view text)
{
    const Parsed parsed = parseLeadingInt(text);
    if (parsed.digits == 0 || !fitsInt32(parsed.value))
        return std::nullopt;
    for (size_t i = parsed.end; i < text.size(); ++i) {
        if (!isSpace(text[i]))
            return std::nullopt;
    }
    return static_cast<int32_t>(parsed.value);
}
