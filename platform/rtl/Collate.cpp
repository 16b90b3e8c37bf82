#include "Collate.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

struct Collation {
    locale_t locale;
    // The locale's collation has no rules (C, POSIX, C.UTF-8): strcoll_l is then strcmp, and the
    // texts are compared as bytes, in place, without looking for their NULs.
    bool byteOrder;
};

const Collation& userCollation()
{
    static const Collation collation = [] {
        locale_t user = newlocale(LC_COLLATE_MASK, "", locale_t(nullptr));
        locale_t locale = user ? user : newlocale(LC_COLLATE_MASK, "C", locale_t(nullptr));
        bool byteOrder = !locale;
#ifdef __GLIBC__
        if (locale) {
            // A number, not a text: the first bytes of what comes back hold it.
            const char* value = nl_langinfo_l(_NL_COLLATE_NRULES, locale);
            unsigned int rules;
            std::memcpy(&rules, &value, sizeof rules);
            byteOrder = rules == 0;
        }
#endif
        return Collation{locale, byteOrder};
    }();
    return collation;
}

int sign(int value) { return (value > 0) - (value < 0); }

uint32_t load32(const unsigned char* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap32(word);
    return word;
}

// The first size bytes at p (1 to 8) as a number that orders as they do, read without a byte
// beyond them: for 4 bytes and more the first four and the last four, which may overlap (bytes
// met again add nothing to the order); for fewer, the first, the middle and the last.
uint64_t orderedWord(const unsigned char* p, size_t size)
{
    if (size >= 4)
        return uint64_t(load32(p)) << 32 | load32(p + size - 4);
    return uint64_t(p[0]) << 16 | uint64_t(p[size / 2]) << 8 | p[size - 1];
}

// strcmp over NUL-separated pieces, one after the other, is unsigned byte order over the whole
// texts, a text before every longer one it begins.
int compareBytes(AnsiStringView s1, AnsiStringView s2)
{
    const auto* p1 = reinterpret_cast<const unsigned char*>(s1.data());
    const auto* p2 = reinterpret_cast<const unsigned char*>(s2.data());
    const size_t common = std::min(s1.size(), s2.size());
    // The common bytes and the byte after them, which both texts have (the shorter one's NUL):
    // up to eight of them, as most keys are, in one comparison without a branch on the bytes.
    if (common < 8) {
        const uint64_t word1 = orderedWord(p1, common + 1);
        const uint64_t word2 = orderedWord(p2, common + 1);
        if (word1 != word2)
            return word1 < word2 ? -1 : 1;
    } else {
        if (const int result = std::memcmp(p1, p2, common))
            return sign(result);
    }
    return (s1.size() > s2.size()) - (s1.size() < s2.size());
}

} // namespace

int AnsiCompareStr(AnsiStringView s1, AnsiStringView s2)
{
    const Collation& collation = userCollation();
    if (collation.byteOrder)
        return compareBytes(s1, s2);
    // strcoll stops at a NUL byte; compare NUL-separated pieces one by one so that every byte counts.
    const char* p1 = s1.c_str();
    const char* p2 = s2.c_str();
    const char* end1 = p1 + s1.size();
    const char* end2 = p2 + s2.size();
    for (;;) {
        int result = strcoll_l(p1, p2, collation.locale);
        if (result != 0)
            return sign(result);
        p1 += std::strlen(p1);
        p2 += std::strlen(p2);
        if (p1 == end1 || p2 == end2)
            return (p1 != end1) - (p2 != end2);
        ++p1;
        ++p2;
    }
}
