#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

// The text-to-integer rule written out once more, apart from rtl::atol, for the targets to check it
// against: the six C white-space characters, one optional sign, decimal digits, saturation to the
// 32-bit range. The magnitude is capped at 2^40 while digits are taken, so it never overflows int64.
inline int32_t referenceAtol(std::string_view text)
{
    size_t i = 0;
    auto isSpace = [](char c) {
        switch (c) {
        case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
            return true;
        default:
            return false;
        }
    };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    int64_t sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        sign = text[i++] == '-' ? -1 : 1;
    constexpr int64_t cap = int64_t(1) << 40;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > cap)
            magnitude = cap;
    }
    const int64_t value = sign * magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
