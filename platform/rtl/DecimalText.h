#pragma once

#include <array>
#include <cstdint>

// Decimal text written straight into a buffer, for the stored rows' hot path: the digits from the
// first, in groups of four (or three) from a table of them and groups of one or two from a table
// of pairs, each group one load and one store, and nothing read back.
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

// The four digits of 0 to 9999 with leading zeros, the first one in the low byte: 40 KB, read one
// entry after the other by a fill of consecutive numbers.
inline constexpr std::array<uint32_t, 10000> Quads = [] {
    std::array<uint32_t, 10000> quads{};
    for (uint32_t i = 0; i < 10000; ++i)
        quads[i] = uint32_t(Pairs[i / 100]) | uint32_t(Pairs[i % 100]) << 16;
    return quads;
}();

// The four bytes of word at to, the low one first, as char8_t stores the compiler merges into one.
inline void putFour(char8_t* to, uint32_t word) noexcept
{
    // Unrolled at every level of optimisation: a loop left as a loop is four stores, not one.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<char8_t>(word >> (8 * i));
}

// The four digits of quad < 10^4, leading zeros included: one load and one store; returns their end.
inline char8_t* putQuad(char8_t* to, uint32_t quad) noexcept
{
    putFour(to, Quads[quad]);
    return to + 4;
}

// The one to four digits of value < 10^4, without leading zeros; returns their end. Three digits
// are stored as four bytes: the one past them is left for the caller to write over.
inline char8_t* putUpToFour(char8_t* to, uint32_t value) noexcept
{
    if (value < 100)
        return putLead(to, value);
    const uint32_t length = value < 1000 ? 3 : 4;
    putFour(to, Quads[value] >> (32 - 8 * length));
    return to + length;
}

} // namespace decimal_text

// Writes the decimal text of value at to, without leading zeros and with no NUL after it, and
// returns its end: at most 10 bytes. The byte at the end may be changed too, for the NUL that
// follows.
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
// NUL after it, and returns its end: at most 11 bytes. The byte at the end may be changed too.
inline char8_t* WriteInt(char8_t* to, int32_t value) noexcept
{
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) [[unlikely]] {
        *to++ = u8'-';
        magnitude = 0u - magnitude;
    }
    return WriteUnsigned(to, magnitude);
}
