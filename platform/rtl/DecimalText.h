#pragma once

#include <array>
#include <cstdint>

// Decimal text written straight into a buffer, for the stored rows' hot path: the digits from the
// first, two at a time from a table of pairs, each byte written once and nothing read back.
//
// The bytes are written as char8_t. A store through char may change an object of any type, so
// after one the compiler reads back every field of whatever holds the buffer (a list item's room
// and the counts beside it); a char8_t store changes char8_t objects only, and those fields stay
// in registers. The text is read as char, which may read any bytes.
namespace decimal_text {

// The digits of 0 to 99 with a leading zero, the first one in the low byte.
inline constexpr std::array<uint16_t, 100> Pairs = [] {
    std::array<uint16_t, 100> pairs{};
    for (unsigned i = 0; i < 100; ++i)
        pairs[i] = static_cast<uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    return pairs;
}();

// The two digits of pair < 100, leading zero included: one load and two byte stores (not a memcpy,
// which the compiler takes as a store of any type).
inline void putPair(char8_t* to, uint32_t pair) noexcept
{
    const uint16_t digits = Pairs[pair];
    to[0] = static_cast<char8_t>(digits & 0xff);
    to[1] = static_cast<char8_t>(digits >> 8);
}

// The one or two digits of lead < 100, without a leading zero; returns their end.
inline char8_t* putLead(char8_t* to, uint32_t lead) noexcept
{
    if (lead < 10) {
        *to = static_cast<char8_t>(u8'0' + lead);
        return to + 1;
    }
    putPair(to, lead);
    return to + 2;
}

// The four digits of quad < 10^4, leading zeros included; returns their end.
inline char8_t* putQuad(char8_t* to, uint32_t quad) noexcept
{
    const uint32_t high = quad * 5243 >> 19; // quad / 100, exact below 43,699
    // The four digits as one word, the first in the low byte, stored byte by byte as one store.
    const uint32_t digits = Pairs[high] | uint32_t(Pairs[quad - high * 100]) << 16;
    // Unrolled at every level of optimisation: a loop left as a loop is four stores, not one.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<char8_t>(digits >> (8 * i));
    return to + 4;
}

// The one to four digits of value < 10^4, without leading zeros; returns their end.
inline char8_t* putUpToFour(char8_t* to, uint32_t value) noexcept
{
    if (value < 100)
        return putLead(to, value);
    const uint32_t high = value * 5243 >> 19; // value / 100
    to = putLead(to, high);
    putPair(to, value - high * 100);
    return to + 2;
}

} // namespace decimal_text

// Writes the decimal text of value at to, without leading zeros and with no NUL after it, and
// returns its end: at most 10 bytes.
inline char8_t* WriteUnsigned(char8_t* to, uint32_t value) noexcept
{
    using namespace decimal_text;
    // 5 to 8 digits first, with one test: most numbers of a large fill.
    if (value - 10000 < 100000000 - 10000) [[likely]] {
        const uint32_t high = value / 10000;
        return putQuad(putUpToFour(to, high), value - high * 10000);
    }
    if (value < 10000)
        return putUpToFour(to, value);
    const uint32_t top = value / 100000000; // 1 to 42
    const uint32_t rest = value - top * 100000000;
    const uint32_t high = rest / 10000;
    to = putLead(to, top);
    to = putQuad(to, high);
    return putQuad(to, rest - high * 10000);
}

// Writes the decimal text of value at to, as IntToStr has it (a minus sign for negatives), with no
// NUL after it, and returns its end: at most 11 bytes.
inline char8_t* WriteInt(char8_t* to, int32_t value) noexcept
{
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) [[unlikely]] {
        *to++ = u8'-';
        magnitude = 0u - magnitude;
    }
    return WriteUnsigned(to, magnitude);
}
