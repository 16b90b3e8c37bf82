#include "AnsiString.h"

#include <ostream>

void AppendInt(AnsiString& text, int32_t value)
{
    char digits[16];
    text.append(digits, WriteInt(digits, value));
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
