#include "AnsiString.h"

#include <charconv>
#include <ostream>

void AppendInt(AnsiString& text, int32_t value)
{
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 16 bytes hold every 32-bit value with its sign.
    text.append(digits, end);
}

AnsiString IntToStr(int32_t value)
{
    AnsiString text;
    AppendInt(text, value);
    return text;
}

std::ostream& operator<<(std::ostream& out, AnsiStringView text)
{
    return out << std::string_view(text);
}
