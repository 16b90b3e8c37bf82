#include "Collate.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

locale_t userCollation()
{
    static const locale_t locale = [] {
        locale_t user = newlocale(LC_COLLATE_MASK, "", locale_t(nullptr));
        return user ? user : newlocale(LC_COLLATE_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

int AnsiCompareStr(AnsiStringView s1, AnsiStringView s2)
{
    const locale_t locale = userCollation();
    // strcoll stops at a NUL byte; compare NUL-separated pieces one by one so that every byte counts.
    const char* p1 = s1.c_str();
    const char* p2 = s2.c_str();
    const char* end1 = p1 + s1.size();
    const char* end2 = p2 + s2.size();
    for (;;) {
        int result = locale ? strcoll_l(p1, p2, locale) : std::strcmp(p1, p2);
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
