#pragma once

#include <cstdint>
#include <string>

// 8-bit text. On Linux the bytes are UTF-8; they become QString only where a control draws them.
using AnsiString = std::string;

// Decimal text of a signed 32-bit integer, as "%d" writes it: a minus sign for negatives,
// no leading zeros, no digit grouping.
AnsiString IntToStr(int32_t value);

// Appends the decimal text of value to text; the fill and the owner-data rows build their texts
// this way without a temporary.
void AppendInt(AnsiString& text, int32_t value);
