#include "Collate.h"

#include <algorithm>
#include <clocale>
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

// strcmp over NUL-separated pieces, one after the other, is unsigned byte order over the whole
// texts, a text before every longer one it begins.
int compareBytes(AnsiStringView s1, AnsiStringView s2)
{
    const auto* p1 = reinterpret_cast<const unsigned char*>(s1.data());
    const auto* p2 = reinterpret_cast<const unsigned char*>(s2.data());
    const size_t common = std::min(s1.size(), s2.size());
    // Keys are mostly short: a loop of their own beats a call of memcmp.
    for (size_t i = 0; i < common; ++i) {
        if (p1[i] != p2[i])
            return p1[i] < p2[i] ? -1 : 1;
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
